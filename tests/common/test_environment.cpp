#include "tests/common/test_environment.h"

#include <QByteArray>
#include <QDir>

#include <cstdlib>
#include <unistd.h>

namespace tests {

namespace {

QByteArray g_home;

void removeHome() {
  if (!g_home.isEmpty() && qEnvironmentVariableIsEmpty("TG_KEEP_TEST_HOME")) {
    QDir(QString::fromLocal8Bit(g_home)).removeRecursively();
  }
}

}  // namespace

void prepareTestEnvironment() {
  QByteArray base = qgetenv("TMPDIR");
  if (base.isEmpty()) {
    base = "/tmp";
  }
  QByteArray templ = base + "/tg-test-home-XXXXXX";
  if (char* made = ::mkdtemp(templ.data())) {
    g_home = made;
    qputenv("HOME", g_home);
    std::atexit(removeHome);
  }
  // No sound device here: play through a sink that keeps real time.
  if (qEnvironmentVariableIsEmpty("QT_GSTREAMER_PLAYBIN_AUDIOSINK")) {
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink sync=true");
  }
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // A test that runs a child on a display of its own bounds that child itself (within
  // 300 s in all); the function limit leaves it room on a loaded machine, and the test
  // runner's own limit per program (840 s) still ends anything beyond.
  if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) {
    qputenv("QTEST_FUNCTION_TIMEOUT", "600000");
  }
}

QString commonDir() {
  return QStringLiteral(TG_TEST_COMMON_DIR);
}

}  // namespace tests
