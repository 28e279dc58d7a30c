/*
 * Tests the autostart service against the autostart folder under HOME. The compiled-in entry must
 * pass desktop-file-validate. Switching autostart on writes a copy equal to it, and switching it
 * off removes that copy. When folder permissions block the removal, setAutoStart fails with a
 * warning. startupParam checks that only values of lowercase letters, digits, '_' and '-' are
 * appended to the Exec line, and that no other line changes.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "base/text_file.h"
#include "service/auto_start.h"
#include "tests/desktop/desktop_test.h"

namespace {

QString entryPath() {
  return QDir::home().filePath(QStringLiteral(".config/autostart/tarnvik-tune-garden.desktop"));
}

QString readAll(const QString& path) {
  QString content;
  base::ReadTextFile(path, &content);
  return content;
}

// Answers the first Exec= line, or an empty string when there is none.
QString execLine(const QString& content) {
  for (const QString& line : content.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("Exec="))) return line;
  }
  return QString();
}

}  // namespace

void DesktopTest::autoStartEntry() {
  // Starting without the folder makes "off without an entry" a real case.
  QDir(QDir::home().filePath(QStringLiteral(".config/autostart"))).removeRecursively();
  // The compiled-in desktop entry is valid as it stands.
  const QString resource_copy = QDir::home().filePath(QStringLiteral("resource.desktop"));
  // QFile::copy does not overwrite an existing file, so any leftover copy is removed first.
  QFile::remove(resource_copy);
  QVERIFY(QFile::copy(QStringLiteral(":/misc/tarnvik-tune-garden.desktop"), resource_copy));
  const auto validated = desktop_test::runTool(QStringLiteral("desktop-file-validate"), {resource_copy});
  QVERIFY2(validated.exit_code == 0, qPrintable(validated.out + validated.err));
  // The output is checked as well as the exit code, so a reported error fails the test either way.
  QVERIFY2(!validated.out.contains(QLatin1String("error")), qPrintable(validated.out));
  const QString resource = readAll(resource_copy);
  // startParam relies on the trailing newline, because it replaces the Exec line together with its
  // '\n'.
  QVERIFY(resource.endsWith(QLatin1Char('\n')));
  QCOMPARE(execLine(resource), QStringLiteral("Exec=tarnvik-tune-garden %U"));

  // Off without an entry is fine; on makes a fresh copy; twice leaves one fresh copy.
  QVERIFY(service::AutoStart::setAutoStart(false));
  QVERIFY(!service::AutoStart::isAutoStart());
  QCOMPARE(service::AutoStart::autoStartFilePath(), entryPath());
  QVERIFY(service::AutoStart::setAutoStart(true));
  QVERIFY(service::AutoStart::isAutoStart());
  QCOMPARE(readAll(entryPath()), resource);
  // The test expects that switching on again after a start-up value was set still writes a plain
  // copy of the resource.
  service::AutoStart::setStartupParam(QStringLiteral("autorun"));
  QVERIFY(service::AutoStart::setAutoStart(true));
  QCOMPARE(readAll(entryPath()), resource);
  QVERIFY(service::AutoStart::setAutoStart(false));
  QVERIFY(!QFile::exists(entryPath()));
  QVERIFY(!service::AutoStart::isAutoStart());

  // An entry that cannot be removed keeps autostart on and says so.
  QVERIFY(service::AutoStart::setAutoStart(true));
  const QString folder = QDir::home().filePath(QStringLiteral(".config/autostart"));
  // With read and execute permission only, a normal user cannot remove files in the folder.
  QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // This probe removal tells whether the permission change takes effect. If it succeeds, the
  // refusal case cannot be shown, and write permission is simply restored.
  if (QFile(entryPath()).remove()) {
    // Running as root: permissions do not stop the removal.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  } else {
    // QTest::ignoreMessage also fails the test if this exact warning is never emitted.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("[AutoStart]::setAutoStart() failed to remove file: " + entryPath()));
    // Switching on fails here because the existing entry cannot be removed first.
    QVERIFY(!service::AutoStart::setAutoStart(true));
    // Write permission comes back so that the last call can remove the entry for the tests that
    // follow.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
  QVERIFY(service::AutoStart::setAutoStart(false));
}

void DesktopTest::startupParam_data() {
  // The values are applied in order, and the last accepted value decides the Exec line.
  QTest::addColumn<QStringList>("params");  // applied in order
  QTest::addColumn<QString>("exec");
  QTest::newRow("autorun") << QStringList{"autorun"}
                           << "Exec=tarnvik-tune-garden %U --vireola-startup=autorun";
  QTest::newRow("same twice") << QStringList{"autorun", "autorun"}
                              << "Exec=tarnvik-tune-garden %U --vireola-startup=autorun";
  // The second value replaces the first rather than adding a second switch.
  QTest::newRow("replaced") << QStringList{"autorun", "quit-run_2"}
                            << "Exec=tarnvik-tune-garden %U --vireola-startup=quit-run_2";
  // Values that would add arguments or field codes to the command are refused.
  QTest::newRow("blank and switch") << QStringList{"autorun", "x --remote-debugging-port=9"}
                                    << "Exec=tarnvik-tune-garden %U";
  // As the row above shows, a refused value also drops an earlier accepted one: "autorun" followed
  // by a value with a blank ends with a bare Exec line.
  QTest::newRow("field code") << QStringList{"%f"} << "Exec=tarnvik-tune-garden %U";
  QTest::newRow("quote") << QStringList{"a\"b"} << "Exec=tarnvik-tune-garden %U";
  QTest::newRow("newline") << QStringList{"a\nExec=evil"} << "Exec=tarnvik-tune-garden %U";
  // The empty value is refused as well, because the pattern below needs at least one character.
  QTest::newRow("empty") << QStringList{""} << "Exec=tarnvik-tune-garden %U";
}

void DesktopTest::startupParam() {
  QFETCH(QStringList, params);
  QFETCH(QString, exec);
  QVERIFY(service::AutoStart::setAutoStart(true));
  // The copy read before any value is applied is the baseline for the byte comparison.
  const QString fresh = readAll(entryPath());
  for (const QString& param : params) {
    // One warning is expected for each refused value. For example, "quit-run_2" matches the
    // pattern, while "a\"b" does not and must warn.
    if (!QRegularExpression(QStringLiteral("^[a-z0-9_-]+$")).match(param).hasMatch()) {
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused start-up value")));
    }
    service::AutoStart::setStartupParam(param);
  }
  const QString written = readAll(entryPath());
  QCOMPARE(execLine(written), exec);
  // Only the Exec line changed: the other lines are as copied, byte for byte.
  QString expected = fresh;
  // When every value is refused, exec equals the original line, so expected equals fresh
  // unchanged.
  expected.replace(QStringLiteral("Exec=tarnvik-tune-garden %U\n"), exec + QLatin1Char('\n'));
  QCOMPARE(written, expected);
  const auto validated = desktop_test::runTool(QStringLiteral("desktop-file-validate"), {entryPath()});
  QVERIFY2(validated.exit_code == 0, qPrintable(validated.out));
  // Switching off removes the entry so the next data row starts from a fresh copy.
  QVERIFY(service::AutoStart::setAutoStart(false));
}
