/*
 * Checks the page's os object. It covers fixed answers for version, window, keyboard and file
 * queries, the screen geometry under the cursor, and the online state with its event. It also
 * covers queries whose results arrive as events, and which URLs and folders are handed to the
 * desktop opener. Opening is observed through an executable named xdg-open, put first on PATH,
 * which appends each argument it receives to a file in the home folder. The test then compares
 * that file with the allowed URLs.
 */
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>

#include "service/settings_manager.h"
#include "tests/common/page_log.h"
#include "tests/desktoppage/desktop_page_test.h"

#include "app/application.h"

void DesktopPageTest::osAnswers() {
  QCOMPARE(call("os.getOsVer", "[]"), QJsonValue(QJsonArray{4}));
  QCOMPARE(call("os.hasFullscreenWindow", "[]"), QJsonValue(QJsonArray{false}));
  QCOMPARE(call("os.isAeroStyleEnabled", "[]"), QJsonValue(QJsonArray{false}));
  QCOMPARE(call("os.getKeyboardState", "[]"), QJsonValue(QJsonArray()));
  QCOMPARE(call("os.isFileExist", "['" + QDir::homePath() + "']"), QJsonValue(QJsonArray{true}));
  QCOMPARE(call("os.isFileExist", "['/no/such/file']"), QJsonValue(QJsonArray{false}));
  // An empty path counts as missing, not as the current folder.
  QCOMPARE(call("os.isFileExist", "['']"), QJsonValue(QJsonArray{false}));
  // The whole screen under the cursor, not its free area.
  QCursor::setPos(QPoint(10, 10));
  // The expected work area is the full geometry of the screen at (10, 10), where the cursor was
  // just put.
  const QRect screen = QGuiApplication::screenAt(QPoint(10, 10))->geometry();
  QCOMPARE(call("os.getSystemInfo", "['monitor']"),
           QJsonValue(QJsonArray{QJsonObject{{"workArea", QJsonObject{{"x", screen.x()},
                                                                      {"y", screen.y()},
                                                                      {"width", screen.width()},
                                                                      {"height", screen.height()}}}}}));
  // The key is matched with case: 'Monitor' gets an empty object.
  QCOMPARE(call("os.getSystemInfo", "['Monitor']"), QJsonValue(QJsonArray{QJsonObject()}));
  // No system bus: the network counts as online, and the event comes before the answer.
  const QJsonValue online = call("os.isOnLine", "[]");
  QCOMPARE(online, QJsonValue(QJsonArray()));
  // all() gives every os.onisonline entry of the log; the last one must carry true.
  QCOMPARE(page_->all("os.onisonline").last(), QJsonValue(QJsonArray{true}));
  // calls_ is the number of the call just made, so the event's log position must come before that
  // call's tag.
  QVERIFY(page_->indexOf("os.onisonline") < page_->indexOf(QStringLiteral("call-%1").arg(calls_)));
  // getOsVer takes no arguments, and a call with one is left unanswered.
  QVERIFY(unanswered("os.getOsVer", "[1]"));
}

void DesktopPageTest::osQueriesAnsweredAsEvents() {
  // The extension hands each event to the call's callback.
  const QJsonValue os_version = call("os.queryOsVer", "[]");
  // On failure, the answer is printed as JSON.
  QVERIFY2(os_version.toArray().size() == 1 && !os_version.toArray().at(0).toString().isEmpty(),
           QJsonDocument(os_version.toArray()).toJson());
  const QJsonValue space = call("os.getDiskSpace", "['/']");
  // The figures arrive as a JSON string inside the first array element, so they are parsed a
  // second time to read total and free.
  const QJsonObject figures = QJsonDocument::fromJson(space.toArray().at(0).toString().toUtf8()).object();
  QVERIFY2(figures.value("total").toDouble() > 0 && figures.value("free").toDouble() > 0,
           QJsonDocument(space.toArray()).toJson());
  const QJsonValue id = call("os.getDeviceId", "[]");
  QCOMPARE(id.toArray().at(0).toString().size(), 52);
  // getADDeviceID returns the same value, and that value is stored under NativeOS/device-id in the
  // settings.
  QCOMPARE(call("os.getADDeviceID", "[]"), id);
  QCOMPARE(managers_->settingsManager->value("NativeOS", "device-id").toString(), id.toArray().at(0).toString());
  const QJsonValue fonts = call("os.querySystemFonts", "[]");
  QCOMPARE(fonts.toArray().at(0).toString(), QStringLiteral("success"));
  QVERIFY(fonts.toArray().at(1).toArray().contains(QString::fromUtf8("文泉驿正黑")));
  // Only installed names come back in the success list: 'Nope' is dropped.
  QCOMPARE(call("os.checkNativeSupportFonts", QString::fromUtf8("['Nope', '文泉驿正黑']")),
           QJsonValue(QJsonArray{"success", QJsonArray{QString::fromUtf8("文泉驿正黑")}}));
}

void DesktopPageTest::osOpensOnlyWebAndMail() {
  // The desktop's opener runs as xdg-open; a stand-in on the PATH records what it was
  // asked to open.
  const QString bin = QDir::home().filePath(QStringLiteral("bin"));
  QDir().mkpath(bin);
  const QString record = QDir::home().filePath(QStringLiteral("opened.txt"));
  QFile script(bin + QStringLiteral("/xdg-open"));
  QVERIFY(script.open(QIODevice::WriteOnly));
  // printf writes each argument on its own line, appended, so several opens add up in one file.
  script.write(("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n").toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Putting the folder first makes this script the xdg-open that the program's child processes
  // find.
  qputenv("PATH", bin.toLocal8Bit() + ':' + qgetenv("PATH"));

  const QString folder = QDir::home().filePath(QStringLiteral("music dir"));
  QDir().mkpath(folder);
  // The javascript:, file: and smb: URLs must not reach the opener; only the https and mailto ones
  // are in the expected list.
  call("os.navigateExternal", "['javascript:alert(1)']");
  call("os.navigateExternal", "['file:///etc/passwd']");
  call("os.navigateExternal", "['smb://host/share']");
  call("os.navigateExternal", "['https://example.org/a?b=1']");
  call("os.navigateExternal", "['mailto:someone@example.org']");
  // shellExplor on a file and shellOpen on its folder both open the folder as a file URL, fully
  // encoded because of the space in its name.
  call("os.shellExplor", "['" + folder + "/song.mp3']");
  call("os.shellOpen", "['" + folder + "']");
  const QStringList expected = {"https://example.org/a?b=1", "mailto:someone@example.org",
                                QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded),
                                QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)};
  QStringList opened;
  // The openers run as separate processes, so this waits up to 30 s until at least as many lines
  // as expected are written.
  QTRY_VERIFY_WITH_TIMEOUT(([&] {
                             QFile file(record);
                             opened = file.open(QIODevice::ReadOnly)
                                          ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList();
                             return opened.size() >= expected.size();
                           }()),
                           30000);
  // Both lists are sorted before comparing, since the processes may finish in any order.
  opened.sort();
  QStringList sorted = expected;
  sorted.sort();
  QCOMPARE(opened, sorted);
}
