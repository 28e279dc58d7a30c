/*
 * Tests the system helpers in base against the live machine: disk space, network devices and MAC
 * addresses, memory, CPU model, device identifier, the desktop variable, lsb-release parsing and
 * zip packing. Scratch files are written under the home folder. Two local helpers support the zip
 * tests: writeFile lays down input files, and readArchive reads an archive back with QuaZip so its
 * entries can be compared.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "base/file_util.h"
#include "base/system_info.h"
#include "base/zip.h"
#include "tests/frame/frame_test.h"

namespace {

// True only if the file opened and every byte was written; opening WriteOnly replaces any earlier
// content.
bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The archive's entries as (name, content) pairs, in archive order.
QList<QPair<QString, QByteArray>> readArchive(const QString& path) {
  QList<QPair<QString, QByteArray>> entries;
  QuaZip archive(path);
  // A missing or non-zip file gives an empty list, which fails the size checks instead of crashing
  // them.
  if (!archive.open(QuaZip::mdUnzip)) {
    return entries;
  }
  for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
    QuaZipFile entry(&archive);
    // Entries that cannot be opened are left out, so the size checks count only readable entries.
    if (entry.open(QIODevice::ReadOnly)) {
      entries.append({archive.getCurrentFileName(), entry.readAll()});
    }
  }
  return entries;
}

}  // namespace

void FrameTest::diskSpace() {
  // The -1 starting values let the checks below show that a successful call wrote both outputs.
  qint64 total = -1;
  qint64 available = -1;
  QVERIFY(base::GetDiskSpace(QDir::homePath(), &total, &available));
  QVERIFY(total > 0);
  QVERIFY(available >= 0 && available <= total);
  // The odd starting values 7 and 9 show that a failing call leaves its outputs untouched.
  qint64 untouched_total = 7;
  qint64 untouched_available = 9;
  QVERIFY(!base::GetDiskSpace(QDir::home().filePath("no/such/folder"), &untouched_total, &untouched_available));
  QCOMPARE(untouched_total, qint64(7));
  QCOMPARE(untouched_available, qint64(9));
}

void FrameTest::networkAndMachine() {
  const QStringList devices = base::GetNetworkDeviceList();
  // Expects a Linux loopback device named "lo"; every listed name must be bare, with no spaces.
  QVERIFY(devices.contains("lo"));
  for (const QString& device : devices) {
    QVERIFY(!device.contains(' '));
  }
  QCOMPARE(base::GetMacAddress("lo"), QStringLiteral("00:00:00:00:00:00"));
  // The unknown device logs an ioctl warning; declaring it expected keeps the test from reporting
  // it, and the result is an empty string.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ioctl\\(\\) error"));
  QCOMPARE(base::GetMacAddress("no-such-dev0"), QString());
  // Cut to the kernel's 15 bytes this would be "lo".
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ioctl\\(\\) error"));
  // The name is 16 characters long, yet the call fails with the same ioctl warning instead of
  // answering for loopback.
  QCOMPARE(base::GetMacAddress(QStringLiteral("lo") + QString(14, QLatin1Char('\0'))), QString());
  // Loopback's all-zero address is never the first MAC address.
  QVERIFY(!base::GetFirstMacAddress().endsWith("00:00") || base::GetFirstMacAddress().isEmpty());

  const QString memory = base::GetMemoryTotal();
  // The total is expected as digits followed by "kB", for example "16318480kB".
  QVERIFY2(QRegularExpression("^\\d+kB$").match(memory).hasMatch(), qPrintable(memory));
  QFile cpuinfo("/proc/cpuinfo");
  QVERIFY(cpuinfo.open(QIODevice::ReadOnly));
  // Some CPUs list no "model name" line, so the CPU check runs only where /proc/cpuinfo has one;
  // the value keeps its leading ": ".
  if (cpuinfo.readAll().contains("model name\t")) {
    QVERIFY(base::GetCPUModelName().startsWith(": "));
  }
  const QString id = base::GetDeviceId();
  // The identifier is exactly 52 lowercase hex digits and stays the same across calls.
  QVERIFY2(QRegularExpression("^[0-9a-f]{52}$").match(id).hasMatch(), qPrintable(id));
  // The same machine gives the same identifier.
  QCOMPARE(base::GetDeviceId(), id);
}

void FrameTest::unityDesktop_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<bool>("unity");
  QTest::newRow("Unity") << QByteArray("Unity") << true;
  QTest::newRow("lower case") << QByteArray("unity") << false;
  QTest::newRow("list") << QByteArray("Unity:Unity7") << false;
  // A null QByteArray marks the row where the variable is unset; only the exact text "Unity"
  // counts, not lower case or a colon-separated list.
  QTest::newRow("unset") << QByteArray() << false;
}

void FrameTest::unityDesktop() {
  QFETCH(QByteArray, value);
  QFETCH(bool, unity);
  const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
  if (value.isNull()) {
    qunsetenv("XDG_CURRENT_DESKTOP");
  } else {
    qputenv("XDG_CURRENT_DESKTOP", value);
  }
  QCOMPARE(base::IsUnityDesktop(), unity);
  // Puts the earlier value back so later rows and tests see the starting environment.
  qputenv("XDG_CURRENT_DESKTOP", saved);
}

void FrameTest::releaseFile() {
  const QString path = QDir::home().filePath("lsb-release");
  // KEY=VALUE lines; the DISTRIB_DESCRIPTION value is quoted, and the lookup below expects it back
  // without its quotes.
  QVERIFY(writeFile(path, "DISTRIB_ID=Debian\nDISTRIB_DESCRIPTION=\"Debian GNU/Linux 12\"\n"));
  QCOMPARE(base::GetReleaseValue(path, "DISTRIB_ID"), QStringLiteral("Debian"));
  QCOMPARE(base::GetReleaseValue(path, "DISTRIB_DESCRIPTION"), QStringLiteral("Debian GNU/Linux 12"));
  // A key that is absent, or a file that is missing, gives the fallback "unknown".
  QCOMPARE(base::GetReleaseValue(path, "DISTRIB_CODENAME"), QStringLiteral("unknown"));
  QCOMPARE(base::GetReleaseValue(QDir::home().filePath("missing-release"), "DISTRIB_ID"), QStringLiteral("unknown"));
  // The getters without arguments are checked only on machines without /etc/lsb-release, where
  // they must give the same fallback.
  if (!QFile::exists("/etc/lsb-release")) {
    QCOMPARE(base::GetDistribId(), QStringLiteral("unknown"));
    QCOMPARE(base::GetDistribDescription(), QStringLiteral("unknown"));
  }
}

void FrameTest::zipArchives() {
  const QDir dir = file_util::EnsureSubDir(QDir::home(), "zip");
  const QDir a = file_util::EnsureSubDir(dir, "a");
  const QDir b = file_util::EnsureSubDir(dir, "b");
  QVERIFY(writeFile(a.filePath("webview.log"), QByteArray(100000, 'x')));
  QVERIFY(writeFile(b.filePath("webview.log"), "second"));
  const QString archive = dir.filePath("logs.zip");
  // The archive path starts out filled with non-zip bytes; the Zip call must replace them rather
  // than append to them.
  QVERIFY(writeFile(archive, "an older archive, not a zip at all"));

  // The two inputs share a file name in different folders; both are stored under the bare name, in
  // the given order.
  QVERIFY(base::Zip(archive, QStringList{a.filePath("webview.log"), b.filePath("webview.log")}));
  const auto entries = readArchive(archive);
  QCOMPARE(entries.size(), 2);
  QCOMPARE(entries[0].first, QStringLiteral("webview.log"));
  QCOMPARE(entries[0].second, QByteArray(100000, 'x'));
  QCOMPARE(entries[1].first, QStringLiteral("webview.log"));
  QCOMPARE(entries[1].second, QByteArray("second"));
  // Deflated: the repetitive file takes far less room than it holds.
  QVERIFY(QFileInfo(archive).size() < 10000);

  // The single-path overload replaces the archive, leaving one entry.
  QVERIFY(base::Zip(archive, b.filePath("webview.log")));
  QCOMPARE(readArchive(archive).size(), 1);

  QVERIFY(base::Zip(archive, QStringList{}));
  // Nothing but the end-of-central-directory record of an archive without entries.
  QFile empty(archive);
  QVERIFY(empty.open(QIODevice::ReadOnly));
  QCOMPARE(empty.readAll(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

void FrameTest::zipFailures() {
  const QDir dir = file_util::EnsureSubDir(QDir::home(), "zip-fail");
  QVERIFY(writeFile(dir.filePath("first.log"), "first"));
  const QString archive = dir.filePath("out.zip");
  const QString missing = dir.filePath("missing.log");
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("file not exist!.*missing\\.log"));
  // One missing input fails the whole call, logs the missing path, and leaves no archive behind,
  // even though the other input exists.
  QVERIFY(!base::Zip(archive, QStringList{dir.filePath("first.log"), missing}));
  QVERIFY(!QFile::exists(archive));

  // A folder cannot be packed as a file.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed to open file"));
  // A folder path fails when it is opened as a file.
  QVERIFY(!base::Zip(archive, dir.absolutePath()));
  QVERIFY(!QFile::exists(archive));

  // An archive that cannot be created.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed to open zip file"));
  // The archive's parent folder does not exist, so the archive itself cannot be opened.
  QVERIFY(!base::Zip(dir.filePath("no/such/dir/out.zip"), dir.filePath("first.log")));
}
