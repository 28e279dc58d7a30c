#include "tests/library/library_test.h"

namespace library_test {

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace library_test

void LibraryTest::initTestCase() {
  QVERIFY(g_scheme_registered);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::mediaMetadata});
}

void LibraryTest::cleanupTestCase() {
  delete wired_;
  wired_ = nullptr;
}

void LibraryTest::init() {
  tmp_ = new QTemporaryDir;
  QVERIFY(tmp_->isValid());
  owner_ = new QObject;
  db_ = new service::DatabaseWorker(owner_);
  QVERIFY(db_->open(dbPath()));
}

void LibraryTest::cleanup() {
  // Deleted on their own threads, after the slot in hand; the threads go on.
  wired_->destroy({ManagerId::localMusicManager, ManagerId::localMusicSlave});
  delete owner_;
  owner_ = nullptr;
  db_ = nullptr;
  delete tmp_;
  tmp_ = nullptr;
}

void LibraryTest::startLibrary() {
  // The database keeps a write-ahead log and its index beside it: a fresh database
  // must not meet the last one's.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    QFile::remove(offlineDbPath() + QLatin1String(suffix));
  }
  QVERIFY(QDir().mkpath(fixtureDir()));
  wired_->create({ManagerId::localMusicManager, ManagerId::localMusicSlave});
}

QVariantList LibraryTest::query(const QString& sql, const QVariantList& values) {
  service::DatabaseWorker reader(owner_);
  reader.open(offlineDbPath());
  bool ok = false;
  const QVariantList rows = reader.execBound(sql, values, &ok);
  if (!ok) {
    qWarning() << "query failed:" << sql;
  }
  return rows;
}

TG_TEST_MAIN_APP(LibraryTest)
