/*
 * Tests the log line format, the truncating copy that trims logs, the trimming a log manager does
 * when it is built, and how page logs, statistics and their upload copies are written, kept whole
 * across threads and filtered by type. Each log manager test first removes the Logs folder, writes
 * files with writeAll and reads them back with readAll, so no result depends on an earlier test.
 * Contents come from pattern, whose bytes vary along the file, so a copy taken from the wrong end
 * or cut to the wrong length compares unequal.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <unistd.h>

#include "base/file_util.h"
#include "base/log_formatter.h"
#include "service/log_manager.h"
#include "tests/frame/frame_test.h"

namespace {

// The type is padded to 7 columns and the file name to 25, left-aligned; per the rows below, a
// critical message shows as "Error  ", a path is cut to its base name, and a longer name such as
// a_really_long_source_file_name.cpp is not shortened, only followed by one space.
const char kLineFormat[] = "%{time}{MM-dd, HH:mm:ss} [%{type:-7}] [%{file:-25} %{line}] %{message}\n";

QDir logsDir() {
  return file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("Logs"));
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Bytes that differ along the file, so that a cut at the wrong place shows.
QByteArray pattern(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) {
    // The i / 4093 term moves the 26-letter cycle on by one every 4093 bytes; for example i = 0
    // gives 'a' and i = 1 gives 'h'.
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  }
  return bytes;
}

void removeLogs() {
  // The next logsDir call is relied on to make the folder again, as the writes that follow need
  // it.
  QDir dir = logsDir();
  dir.removeRecursively();
}

}  // namespace

void FrameTest::logFormat_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("expected");
  QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("/src/service/log_manager.cpp") << 42
                            << "12-14, 05:46:21 [Error  ] [log_manager.cpp           42] boom\n";
  QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("a.cpp") << 7
                           << "12-14, 05:46:21 [Warning] [a.cpp                     7] boom\n";
  QTest::newRow("fatal, long file name") << int(QtFatalMsg) << QByteArray("/x/a_really_long_source_file_name.cpp") << 1
                                         << "12-14, 05:46:21 [Fatal  ] [a_really_long_source_file_name.cpp 1] boom\n";
  QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("b.h") << 3
                         << "12-14, 05:46:21 [Debug  ] [b.h                       3] boom\n";
}

void FrameTest::logFormat() {
  QFETCH(int, type);
  QFETCH(QByteArray, file);
  QFETCH(int, line);
  QFETCH(QString, expected);
  const base::LogFormatter formatter{QString::fromLatin1(kLineFormat)};
  // A fixed time keeps the expected text the same on every run; the format has no year, so only
  // month, day and time appear.
  const QDateTime time(QDate(2026, 12, 14), QTime(5, 46, 21));
  QCOMPARE(formatter.format(static_cast<QtMsgType>(type), file.constData(), line, "f", "boom", time), expected);
}

void FrameTest::copyTruncatedFileChecksWrites() {
  const QDir dir = file_util::EnsureSubDir(QDir::home(), "copy");
  const QString source = dir.filePath("source.log");
  const QString copy = dir.filePath("copy.log");
  const QByteArray content = pattern(300000);
  QVERIFY(writeAll(source, content));
  QVERIFY(writeAll(copy, "older and longer than what replaces it......"));
  // A limit of 100 keeps only the last 100 bytes, and that shorter result must fully replace the
  // longer old copy, with no tail of it left.
  QVERIFY(service::CopyTruncatedFile(source, copy, 100));
  QCOMPARE(readAll(copy), content.right(100));
  QVERIFY(service::CopyTruncatedFile(source, copy, 1000000));
  QCOMPARE(readAll(copy), content);
  QVERIFY(!service::CopyTruncatedFile(dir.filePath("missing.log"), copy, 100));

  // A full disk: the copy is reported as failed, not as done.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to write file"));
  // Writes to /dev/full fail for lack of space, so the call must return false rather than report
  // success.
  QVERIFY(!service::CopyTruncatedFile(source, QStringLiteral("/dev/full"), 100000));

  // A log whose cut copy cannot be written stays whole.
  QVERIFY(QDir().mkpath(source + "tmp-file"));
  // A folder at the temporary name blocks the cut copy, so this trim must fail and leave the log
  // whole; once the folder is gone, trimming keeps the last 1000 bytes and leaves no temporary
  // file behind.
  service::trimLogFile(source, 1000);
  QCOMPARE(readAll(source), content);
  QVERIFY(QDir(source + "tmp-file").removeRecursively());
  service::trimLogFile(source, 1000);
  QCOMPARE(readAll(source), content.right(1000));
  QVERIFY(!QFile::exists(source + "tmp-file"));
}

void FrameTest::logsTrimmedAtStart() {
  removeLogs();
  const QDir dir = logsDir();
  const QByteArray native = pattern(3 * 1048576);
  const QByteArray webview = pattern(500 * 1024);
  QVERIFY(writeAll(dir.filePath("native.log"), native));
  QVERIFY(writeAll(dir.filePath("webview.log"), webview));
  QVERIFY(writeAll(dir.filePath("web-statis.log"), "short"));
  {
    // Building the manager trims at start: native.log from 3 MiB to its last 1048576 bytes,
    // webview.log from 500 KiB to its last 65536 bytes, while web-statis.log is left as it is and
    // no tmp-file remains.
    service::LogManager logs;
    QCOMPARE(logs.objectName(), QStringLiteral("log_manager"));
    QCOMPARE(readAll(dir.filePath("native.log")), native.right(1048576));
    QCOMPARE(readAll(dir.filePath("webview.log")), webview.right(65536));
    QCOMPARE(readAll(dir.filePath("web-statis.log")), QByteArray("short"));
    QCOMPARE(dir.entryList({"*tmp-file"}, QDir::Files), QStringList());
  }
  // A native log under the limit is left as it is.
  const QByteArray small = pattern(500 * 1024);
  QVERIFY(writeAll(dir.filePath("native.log"), small));
  service::LogManager logs;
  QCOMPARE(readAll(dir.filePath("native.log")), small);
}

void FrameTest::pageLogsAndUploadCopies() {
  removeLogs();
  service::LogManager logs;
  const QDir dir = logsDir();
  // Each page log line gets a newline added, while statistics are appended as given, with nothing
  // between them.
  emit logs.log("first");
  emit logs.log("second");
  emit logs.statis("a");
  emit logs.statis("b");
  QCOMPARE(readAll(dir.filePath("webview.log")), QByteArray("first\nsecond\n"));
  QCOMPARE(readAll(dir.filePath("web-statis.log")), QByteArray("ab"));

  // An older, longer upload copy must be fully replaced by the current log's content.
  QVERIFY(writeAll(dir.filePath("webview-tmp.log"), "an older copy, longer than the log"));
  QCOMPARE(logs.getLogUploadFile(), dir.absoluteFilePath("webview-tmp.log"));
  QCOMPARE(readAll(dir.filePath("webview-tmp.log")), QByteArray("first\nsecond\n"));
  QCOMPARE(logs.getStatisUploadFile(), dir.absoluteFilePath("web-statis-tmp.log"));
  QCOMPARE(readAll(dir.filePath("web-statis-tmp.log")), QByteArray("ab"));

  logs.truncateLog();
  logs.truncateStatis();
  QCOMPARE(readAll(dir.filePath("webview.log")), QByteArray());
  QCOMPARE(readAll(dir.filePath("web-statis.log")), QByteArray());
  emit logs.log("third");
  emit logs.statis("c");
  QCOMPARE(readAll(dir.filePath("webview.log")), QByteArray("third\n"));
  QCOMPARE(readAll(dir.filePath("web-statis.log")), QByteArray("c"));

  // The upload copy is the last 256 KiB.
  const QString long_line(300000, QLatin1Char('z'));
  // The long line plus "third\n" is 300006 bytes, above 262144, so the copy holds exactly 262144
  // bytes from the end.
  emit logs.log(long_line);
  logs.getLogUploadFile();
  QCOMPARE(QFileInfo(dir.filePath("webview-tmp.log")).size(), qint64(262144));
}

void FrameTest::pageLogsGuardedAcrossThreads() {
  removeLogs();
  service::LogManager logs;
  // The uploads copy and empty the log on a worker thread while the page writes.
  auto uploads = QtConcurrent::run([&logs] {
    for (int i = 0; i < 300; ++i) {
      logs.getLogUploadFile();
      logs.truncateLog();
    }
  });
  for (int i = 0; i < 3000; ++i) {
    emit logs.log(QStringLiteral("a page line"));
  }
  uploads.waitForFinished();
  // One more line after the worker ends, so the file cannot end right after a truncation and must
  // end with a whole line.
  emit logs.log(QStringLiteral("a page line"));
  // Only whole lines, never a line cut by a truncation or lost bytes in between.
  const QByteArray content = readAll(logsDir().filePath("webview.log"));
  QVERIFY(content.endsWith("a page line\n"));
  for (const QByteArray& line : content.split('\n')) {
    QVERIFY(line.isEmpty() || line == "a page line");
  }
}

void FrameTest::nativeLogKeepsErrorsOnly() {
  removeLogs();
  service::LogManager logs;
  // Catch the console (standard error) for the length of three messages.
  QTemporaryFile console_file;
  QVERIFY(console_file.open());
  // Flushed before descriptor 2 is replaced, so earlier buffered output does not land in the file,
  // and again after the messages, so they reach the file before descriptor 2 is restored from the
  // saved copy.
  std::fflush(stderr);
  const int saved = ::dup(2);
  QVERIFY(::dup2(console_file.handle(), 2) >= 0);
  qDebug() << "debug marker";
  qWarning() << "warning marker";
  qCritical() << "critical marker" << 7;
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  const QByteArray console = readAll(console_file.fileName());
  const QByteArray native = readAll(logsDir().filePath("native.log"));
  // The anchored pattern means each output holds exactly one line, the critical message in
  // kLineFormat with its type shown as Error.
  for (const QByteArray& output : {console, native}) {
    QVERIFY2(QRegularExpression("^\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d \\[Error  \\] \\[test_logging\\.cpp +\\d+\\] "
                                "critical marker 7\\n$")
                 .match(QString::fromLocal8Bit(output))
                 .hasMatch(),
             output.constData());
    QVERIFY(!output.contains("warning marker"));
    QVERIFY(!output.contains("debug marker"));
  }
}

void FrameTest::unwritableCacheRootGoesOn() {
  // A plain file at the cache root path keeps the folder from being made, so the manager must go
  // on with every write dropped: the upload path keeps its name, yet no file exists there.
  QVERIFY(file_util::GetCacheDir().removeRecursively());
  QFile blocker(QDir::home().filePath(".cache/tarnvik-tune-garden"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  {
    service::LogManager logs;
    emit logs.log("dropped");
    emit logs.statis("dropped");
    const QString copy = logs.getLogUploadFile();
    QVERIFY(copy.endsWith("webview-tmp.log"));
    QVERIFY(!QFile::exists(copy));
    logs.truncateLog();
    emit logs.log("still dropped");
  }
  QVERIFY(blocker.remove());
  // Once the blocker is gone, GetCacheDir is expected to make the folder again.
  QVERIFY(file_util::GetCacheDir().exists());
}
