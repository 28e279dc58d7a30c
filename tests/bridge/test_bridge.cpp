#include "tests/bridge/bridge_test.h"

namespace bridge_test {

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace bridge_test

void BridgeTest::initTestCase() {
  QVERIFY(g_scheme_registered);
  wired_ = new tests::WiredManagers({ManagerId::signalManager});
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
}

void BridgeTest::cleanupTestCase() {
  delete wired_;
  wired_ = nullptr;
}

TG_TEST_MAIN_APP(BridgeTest)
