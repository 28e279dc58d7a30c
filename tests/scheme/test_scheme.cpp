#include "tests/scheme/scheme_test.h"

namespace scheme_test {

// The scheme must be known before the application object exists.
const bool g_scheme_registered = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace scheme_test

void SchemeTest::initTestCase() {
  QVERIFY(g_scheme_registered);
  profile_ = new QWebEngineProfile(this);
  handler_ = qtcef::SchemeHandler::installOn(profile_);
  QCOMPARE(qtcef::SchemeHandler::installOn(profile_), handler_);
  // The handler serves from the storage manager once the wiring hands it over.
  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::storageManager}, nullptr, handler_);
  page_ = new ReportingPage(profile_, profile_);
  QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
  page_->load(QUrl(QString::fromLatin1(kPage)));
  QVERIFY(loaded.wait(60000));
  QCOMPARE(loaded.first().first().toBool(), true);
  QCOMPARE(runJs(QStringLiteral("window.schemeTestLoaded === true")).toBool(), true);
}

void SchemeTest::cleanupTestCase() {
  delete page_;
  page_ = nullptr;
  delete wired_;
  wired_ = nullptr;
}

TG_TEST_MAIN_APP(SchemeTest)
