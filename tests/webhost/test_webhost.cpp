#include "tests/webhost/webhost_test.h"

namespace webhost_test {

// The scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace webhost_test

void TestWebhost::initTestCase() {
  QVERIFY(g_scheme_registered);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new tests::TestSchemeHandler(qApp));
  qRegisterMetaType<ProcessMessage>();
}

TG_TEST_MAIN_APP(TestWebhost)
