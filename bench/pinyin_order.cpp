// Sorts 10,000 rows of mixed Chinese and Latin titles with the pinyin collation and
// compares the time with SQLite's own binary ORDER BY on the same rows (the floor).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

#include "service/database_worker.h"

namespace {

constexpr int kRows = 10000;

QString randomTitle(QRandomGenerator* random) {
  QString title;
  const int length = 2 + random->bounded(8);
  for (int i = 0; i < length; ++i) {
    if (random->bounded(4) == 0) {
      title += QChar(static_cast<char16_t>('a' + random->bounded(26)));
    } else {
      title += QChar(static_cast<char16_t>(0x4e00 + random->bounded(0x9fa5 - 0x4e00)));
    }
  }
  return title;
}

double timeQuery(service::DatabaseWorker* db, const QString& sql, int* rows) {
  QElapsedTimer timer;
  timer.start();
  bool ok = false;
  *rows = db->exec(sql, &ok).size();
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir work;
  QObject owner;
  service::DatabaseWorker db(&owner);
  if (!work.isValid() || !db.open(work.filePath("bench.db"))) {
    return 1;
  }
  bool ok = false;
  db.exec(QStringLiteral("CREATE TABLE track (title TEXT)"), &ok);
  QRandomGenerator random(42);
  db.exec(QStringLiteral("BEGIN"), &ok);
  for (int i = 0; i < kRows; ++i) {
    db.execBound(QStringLiteral("INSERT INTO track VALUES (?)"), {randomTitle(&random)}, &ok);
  }
  db.commit();

  int rows = 0;
  // The first run also loads the pinyin table; it is reported on its own.
  const double first_ms = timeQuery(&db, QStringLiteral("SELECT title FROM track ORDER BY title COLLATE pinyin_asc"), &rows);
  const double pinyin_ms = timeQuery(&db, QStringLiteral("SELECT title FROM track ORDER BY title COLLATE pinyin_asc"), &rows);
  const double floor_ms = timeQuery(&db, QStringLiteral("SELECT title FROM track ORDER BY title"), &rows);
  std::printf("pinyin ORDER BY over %d rows: %.1f ms (first run, with table load: %.1f ms)\n", rows, pinyin_ms, first_ms);
  std::printf("binary ORDER BY floor: %.1f ms\n", floor_ms);
  std::printf("ratio pinyin/floor: %.1f\n", pinyin_ms / floor_ms);
  return 0;
}
