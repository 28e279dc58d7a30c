#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include "app/application.h"
#include "base/system_info.h"
#include "service/dbus_manager.h"
#include "service/settings_manager.h"
#include "service/url_manager.h"
#include "tests/common/http_test_server.h"
#include "tests/common/page_log.h"
#include "tests/desktoppage/desktop_page_test.h"

namespace {

// Drives the next dialog whose title matches name_pattern from outside, as a user does:
// waits for it to show, then types text (if any) and presses key.
void driveDialog(QProcess* driver, const QString& name_pattern, const QString& text, const QString& key) {
  QString script = QStringLiteral(
                       "for i in $(seq 300); do w=$(xdotool search --onlyvisible --name '%1' | head -n1); "
                       "[ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ] || exit 1; sleep 0.5; "
                       "xdotool windowactivate \"$w\"; sleep 0.3; ")
                       .arg(name_pattern);
  if (!text.isEmpty()) {
    script += QStringLiteral("xdotool key ctrl+a; xdotool type '%1'; sleep 0.2; ").arg(text);
  }
  script += QStringLiteral("xdotool key %1").arg(key);
  driver->start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}

// The driver has ended (often already, with its dialog) and found its dialog.
bool driverDone(QProcess& driver) {
  if (driver.state() != QProcess::NotRunning && !driver.waitForFinished(30000)) {
    return false;
  }
  return driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
}

}  // namespace

void DesktopPageTest::appAnswers() {
  QCOMPARE(call("app.getAppStartType", "[]"), QJsonValue(QJsonArray{"autorun"}));
  QCOMPARE(call("app.getDefaultMusicPlayPath", "[]"), QJsonValue(QJsonArray{""}));
  QCOMPARE(call("app.getCooperation", "[]"),
           QJsonValue(QJsonArray{QJsonObject{{"main", "linux"}, {"sub", base::GetDistribId()}}}));
  // Accepted and answered, though they do nothing (a debug line at most).
  for (const auto& [name, args] : QList<QPair<QString, QString>>{{"app.setThumbnail", "[{}]"},
                                                                 {"app.setThumbnail", "[null]"},
                                                                 {"app.daEvent", "['[1,2]']"},
                                                                 {"app.discernMusic", "[]"},
                                                                 {"app.initConfig", "[{'a': 1}]"},
                                                                 {"app.login", "[null]"},
                                                                 {"app.showProxySetting", "[]"},
                                                                 {"app.getAppStartCommand", "[]"}}) {
    QCOMPARE(call(name, args), QJsonValue(QJsonArray()));
  }
  QVERIFY(unanswered("app.daEvent", "['{}']"));
  QVERIFY(unanswered("app.exit", "[1, 2]"));
}

void DesktopPageTest::appConfigAndUrls() {
  // Defaults come from the built-in settings; an empty key is "default-key".
  QCOMPARE(call("app.getLocalConfig", "['Proxy', '']"), QJsonValue(QJsonArray{"null"}));
  QCOMPARE(call("app.getLocalConfig", "['Proxy', 'default-key']"), QJsonValue(QJsonArray{"null"}));
  QCOMPARE(call("app.getLocalConfig", "['PageGroup', 'never']"), QJsonValue(QJsonArray{QJsonValue()}));
  QCOMPARE(call("app.setLocalConfig", "['PageGroup', '', 5]"), QJsonValue(QJsonArray()));
  QCOMPARE(call("app.getLocalConfig", "['PageGroup', 'default-key']"), QJsonValue(QJsonArray{5}));
  call("app.setLocalConfig", QString::fromUtf8("['PageGroup', 'text', '曲 a']"));
  QCOMPARE(call("app.getLocalConfig", "['PageGroup', 'text']"), QJsonValue(QJsonArray{QString::fromUtf8("曲 a")}));
  QVERIFY(unanswered("app.setLocalConfig", "['PageGroup', 3, 5]"));

  QCOMPARE(call("app.initUrls", "[{'statis': 'http://127.0.0.1:1/s', 'home': 'http://127.0.0.1:1/'}]"),
           QJsonValue(QJsonArray()));
  QCOMPARE(managers_->urlManager->getUrl(QStringLiteral("statis")), QStringLiteral("http://127.0.0.1:1/s"));
  QCOMPARE(managers_->urlManager->getUrl(QStringLiteral("home")), QStringLiteral("http://127.0.0.1:1/"));
}

void DesktopPageTest::appAutoRunAndDefaultClient() {
  const QString entry = QDir::home().filePath(QStringLiteral(".config/autostart/tarnvik-tune-garden.desktop"));
  QCOMPARE(call("app.getAutoRunState", "['Tune Garden']"), QJsonValue(QJsonArray{false}));
  QCOMPARE(call("app.setAutoRun", "['Tune Garden', 'autorun']"), QJsonValue(QJsonArray()));
  QCOMPARE(call("app.getAutoRunState", "['']"), QJsonValue(QJsonArray{true}));
  QFile file(entry);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY(file.readAll().contains("\nExec=tarnvik-tune-garden %U --vireola-startup=autorun\n"));
  file.close();
  QCOMPARE(call("app.cancelAutoRun", "['x']"), QJsonValue(QJsonArray()));
  QCOMPARE(call("app.getAutoRunState", "['x']"), QJsonValue(QJsonArray{false}));
  QVERIFY(unanswered("app.getAutoRunState", "[1]"));

  QDir().mkpath(QDir::home().filePath(QStringLiteral(".config")));
  QFile::remove(QDir::home().filePath(QStringLiteral(".config/mimeapps.list")));
  QCOMPARE(call("app.unRegisterDefaultClient", "[]"), QJsonValue(QJsonArray{false}));
  QCOMPARE(call("app.isRegisterDefaultClient", "[]"), QJsonValue(QJsonArray{false}));
  QCOMPARE(call("app.registerDefaultClient", "[]"), QJsonValue(QJsonArray{true}));
  QCOMPARE(call("app.isRegisterDefaultClient", "[]"), QJsonValue(QJsonArray{true}));
  QCOMPARE(call("app.unRegisterDefaultClient", "[]"), QJsonValue(QJsonArray{true}));
  QCOMPARE(call("app.isRegisterDefaultClient", "[]"), QJsonValue(QJsonArray{false}));
}

void DesktopPageTest::appNetStatusConnectsOnce() {
  // Nothing is sent at the moment of the call; a change arrives once however often the
  // watch was asked for.
  QCOMPARE(call("app.setWatchNetStatus", "[true]"), QJsonValue(QJsonArray()));
  QCOMPARE(call("app.setWatchNetStatus", "[true]"), QJsonValue(QJsonArray()));
  QCOMPARE(page_->all("app.onnetstatus").size(), 0);
  emit managers_->dbusManager->connectivityChanged(false);
  QTRY_COMPARE_WITH_TIMEOUT(page_->all("app.onnetstatus").size(), 1, 20000);
  QCOMPARE(page_->all("app.onnetstatus").at(0), QJsonValue(QJsonArray{false}));
  call("app.getAppStartType", "[]");  // a later round trip: no second event behind it
  QCOMPARE(page_->all("app.onnetstatus").size(), 1);
  QCOMPARE(call("app.setWatchNetStatus", "[false]"), QJsonValue(QJsonArray()));
  emit managers_->dbusManager->connectivityChanged(true);
  call("app.getAppStartType", "[]");
  QCOMPARE(page_->all("app.onnetstatus").size(), 1);
  QVERIFY(unanswered("app.setWatchNetStatus", "['true']"));
}

void DesktopPageTest::appLogsAndUploads() {
  const QString logs = QDir::home().filePath(QStringLiteral(".cache/tarnvik-tune-garden/Logs/"));
  QCOMPARE(call("app.log", QString::fromUtf8("['页面 line']")), QJsonValue(QJsonArray()));
  QCOMPARE(call("app.statis", "['{\"e\":1}\\n']"), QJsonValue(QJsonArray()));
  auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  QVERIFY(read(logs + "webview.log").contains(QString::fromUtf8("页面 line\n").toLocal8Bit()));
  QVERIFY(read(logs + "web-statis.log").endsWith("{\"e\":1}\n"));

  tests::HttpTestServer server;
  QVERIFY(server.start(QDir::homePath()));
  call("app.initUrls", "[{'statis': '" + server.url("/statis").toString() + "', 'feedback': '" +
                           server.url("/feedback").toString() + "'}]");
  QCOMPARE(call("app.sendStatis", "['uid=1']"), QJsonValue(QJsonArray()));
  QTRY_COMPARE_WITH_TIMEOUT(page_->all("app.onsendstatis").size(), 1, 30000);
  QVERIFY(server.waitForRequests(1));
  QCOMPARE(server.requests().at(0).value("path").toString(), QStringLiteral("/statis"));
  QCOMPARE(call("app.sendFeedback", "[{'title': 't', 'url': '" + server.url("/feedback").toString() + "'}]"),
           QJsonValue(QJsonArray()));
  QVERIFY(server.waitForRequests(2));
  QCOMPARE(server.requests().at(1).value("path").toString(), QStringLiteral("/feedback"));
  QCOMPARE(server.requests().at(1).value("parts").toList().size(), 8);
}

void DesktopPageTest::appDialogs() {
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  QProcess driver;
  // Save: the chosen path comes back as an event before the answer.
  const QString saved = QDir::home().filePath(QStringLiteral("saved-list.m3u"));
  driveDialog(&driver, QStringLiteral("Save the list"), saved, QStringLiteral("Return"));
  QCOMPARE(call("app.openSaveFileDialog", "['kw', 'Save the list', 'Lists (*.m3u)', 'list.m3u']"),
           QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onSaveFileDialog").last(), QJsonValue(QJsonArray{"kw", 0, saved}));
  QVERIFY(page_->indexOf("app.onSaveFileDialog") < page_->indexOf(QStringLiteral("call-%1").arg(calls_)));
  // Cancelled: no event.
  driveDialog(&driver, QStringLiteral("Save again"), QString(), QStringLiteral("Escape"));
  QCOMPARE(call("app.openSaveFileDialog", "['kw2', 'Save again', '', 'x.m3u']"), QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onSaveFileDialog").size(), 1);

  // Folder: chosen, with a closing "/"; cancelled, with the flag down.
  const QString folder = QDir::home().filePath(QStringLiteral("downloads here"));
  QDir().mkpath(folder);
  driveDialog(&driver, QStringLiteral("Pick a folder"), folder, QStringLiteral("Return"));
  QCOMPARE(call("app.selectSystemDir", "['dl', 'Pick a folder', 'm', '" + QDir::homePath() + "']"),
           QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onselectsystemfile").last(), QJsonValue(QJsonArray{true, "dl", folder + "/"}));
  driveDialog(&driver, QStringLiteral("Pick none"), QString(), QStringLiteral("Escape"));
  call("app.selectSystemDir", "['dl2', 'Pick none', 'm', '']");
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onselectsystemfile").last(), QJsonValue(QJsonArray{false, "dl2", ""}));

  // Files: cancelled answers with the flag down and no files.
  driveDialog(&driver, QStringLiteral("."), QString(), QStringLiteral("Escape"));
  QCOMPARE(call("app.selectSystemFileLimitCount", "['a', 'b', 'c', 'Images (*.png)', '3']"), QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onSelectFileLimitCount").last(), QJsonValue(QJsonArray{"keyword", 0, QJsonArray()}));

  // Colour: accepted as it opened, the colour the page named comes back.
  driveDialog(&driver, QStringLiteral("."), QString(), QStringLiteral("Return"));
  QCOMPARE(call("app.chooseColor", "['swatch', 'ff8000']"), QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onchooseColorResult").last(), QJsonValue(QJsonArray{"swatch", 255, 128, 0}));
}
