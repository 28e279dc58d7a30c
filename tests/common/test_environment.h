#pragma once

#include <QString>

namespace tests {

// Gives the test process a fresh, private HOME (so the cache and config roots are its
// own) and the environment the media back end needs without a sound device. Call before
// the application object exists.
void prepareTestEnvironment();

// The folder of the shared test helpers (HTTP server script, ...).
QString commonDir();

}  // namespace tests

// main() for a test object that needs only a QApplication.
#define TG_TEST_MAIN(TestObject)                 \
  int main(int argc, char** argv) {              \
    tests::prepareTestEnvironment();             \
    QApplication app(argc, argv);                \
    app.setAttribute(Qt::AA_Use96Dpi, true);     \
    TestObject test_object;                      \
    return QTest::qExec(&test_object, argc, argv); \
  }

// main() for a test object that needs the program's Application as g_app (its loop,
// translations and identity). The test makes the managers it needs through
// tests::WiredManagers; only the application's own tests call initManagers.
#define TG_TEST_MAIN_APP(TestObject)             \
  int main(int argc, char** argv) {              \
    tests::prepareTestEnvironment();             \
    g_app = new Application(argc, argv);         \
    int result = 0;                              \
    {                                            \
      TestObject test_object;                    \
      result = QTest::qExec(&test_object, argc, argv); \
    }                                            \
    delete g_app;                                \
    return result;                               \
  }
