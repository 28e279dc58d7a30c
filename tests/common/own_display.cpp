#include "tests/common/own_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <cstdio>

#include "tests/common/program_output.h"

namespace tests {

namespace {

// The parent's own limit per test function is raised to 600 s (test_environment.cpp):
// these stay well inside it, so that a stuck child is stopped here and its output shown.
constexpr int kChildTimeoutMs = 240000;
constexpr int kWindowManagerTimeoutMs = 45000;

}  // namespace

bool onOwnDisplay(const char* variable) { return qgetenv(variable) == "own-display"; }

void runOnOwnDisplay(const char* variable, const QStringList& arguments) {
  // Nobody reads the servers' diagnostics: they go nowhere, since a full pipe would
  // block the server (the keymap compiler's warnings alone can fill one).
  QProcess xvfb;
  xvfb.setStandardErrorFile(QProcess::nullDevice());
  xvfb.start(QStringLiteral("Xvfb"),
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
              QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  QVERIFY(xvfb.waitForStarted(30000));
  while (!xvfb.canReadLine()) {
    QVERIFY(xvfb.waitForReadyRead(30000));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed());
  environment.insert(QString::fromLatin1(variable), QStringLiteral("own-display"));
  environment.insert(QStringLiteral("TMPDIR"), QDir::homePath());
  // A loaded machine may take a while to bring the window manager up; one that has not
  // come up in time is started once more before the test gives up.
  QProcess window_manager;
  window_manager.setProcessEnvironment(environment);
  window_manager.setStandardOutputFile(QProcess::nullDevice());
  window_manager.setStandardErrorFile(QProcess::nullDevice());
  auto window_manager_ready = [&environment] {
    return programOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                         environment)
        .contains(QStringLiteral("window id"));
  };
  bool ready = false;
  for (int attempt = 0; attempt < 2 && !ready; ++attempt) {
    if (attempt > 0) {
      window_manager.kill();
      window_manager.waitForFinished(10000);
    }
    window_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(window_manager.waitForStarted(30000), "openbox did not start");
    ready = QTest::qWaitFor(window_manager_ready, kWindowManagerTimeoutMs);
  }
  QVERIFY2(ready, "the private window manager never came up");
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), arguments);
  const bool finished = child.waitForFinished(kChildTimeoutMs);
  if (!finished) {
    child.kill();
    child.waitForFinished(10000);
  }
  const QByteArray output =
      (finished ? QByteArray() : QByteArray("the child did not finish within its time and was stopped\n")) +
      child.readAll();
  window_manager.terminate();
  window_manager.waitForFinished(30000);
  xvfb.terminate();
  xvfb.waitForFinished(30000);
  const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
  if (!passed) {
    // Qt Test cuts a long failure message short: the child's own lines go out whole.
    std::fprintf(stderr, "---- output of the child on its own display ----\n%s\n---- end of the child's output ----\n",
                 output.constData());
  }
  QVERIFY2(passed, "the test failed on its own display (its output is above)");
}

}  // namespace tests
