#include "tests/webhost/webhost_test.h"

// An X protocol error is survived.
void TestWebhost::xErrorsAreSurvived() {
  qtcef::installXErrorHandlers();
  QVERIFY(tests::causeXError());
}
