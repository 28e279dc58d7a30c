/*
 * Starts the real program binary with a fresh home directory and an unusable session bus, then
 * checks with ps that a renderer process run from the same executable appears among the program's
 * descendants. It also checks that a log file planted in the engine's cache folder before start is
 * gone. It then ends the program with SIGTERM and expects a normal exit.
 */
#include "tests/webhost/webhost_test.h"

// The program serves as the engine's sub-processes itself, and starts with a fresh
// engine log.
void TestWebhost::rendererRunsAsTheProgram() {
  QTemporaryDir home;
  QVERIFY(home.isValid());
  const QString cef_dir = home.filePath(QStringLiteral(".cache/tarnvik-tune-garden/Cef"));
  QVERIFY(QDir().mkpath(cef_dir));
  // The old log is created empty, so its absence later shows the program removed it while starting
  // up.
  QFile old_log(cef_dir + QStringLiteral("/console.log"));
  QVERIFY(old_log.open(QIODevice::WriteOnly));
  old_log.close();

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  // A bus of its own (none at all), so that no other test's instance makes it a second one.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QStringLiteral(TG_PROGRAM_PATH), QStringList());
  QVERIFY(program.waitForStarted(kTimeoutMs));

  // A renderer among the program's descendants, started as the program itself.
  const QString path = QFileInfo(QStringLiteral(TG_PROGRAM_PATH)).canonicalFilePath();
  auto renderer_listed = [&] {
    QProcess ps;
    ps.start(QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("pid=,ppid=,args=")});
    ps.waitForFinished(kTimeoutMs);
    QHash<qint64, qint64> parents;
    QHash<qint64, QString> commands;
    for (const QString& line : QString::fromLocal8Bit(ps.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      // simplified() collapses the column padding, so splitting on single spaces yields pid,
      // parent pid and then the command words, which are joined back together.
      const QStringList fields = line.simplified().split(QLatin1Char(' '));
      if (fields.size() >= 3) {
        parents.insert(fields.at(0).toLongLong(), fields.at(1).toLongLong());
        commands.insert(fields.at(0).toLongLong(), fields.mid(2).join(QLatin1Char(' ')));
      }
    }
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
      if (!it.value().startsWith(path + QLatin1Char(' ')) || !it.value().contains(QLatin1String(" --type=renderer"))) {
        continue;
      }
      // Walks up the parent chain from each renderer; a pid missing from the table maps to 0,
      // which ends the walk, as does reaching pid 1.
      for (qint64 pid = it.key(); pid > 1; pid = parents.value(pid)) {
        if (pid == program.processId()) {
          return true;
        }
      }
    }
    return false;
  };
  QVERIFY(QTest::qWaitFor(renderer_listed, kTimeoutMs));
  QVERIFY(!QFile::exists(cef_dir + QStringLiteral("/console.log")));
  ::kill(pid_t(program.processId()), SIGTERM);
  QVERIFY(program.waitForFinished(kTimeoutMs));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
}
