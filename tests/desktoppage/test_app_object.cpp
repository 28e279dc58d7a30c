#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

#include "app/application.h"
#include "base/system_info.h"
#include "service/dbus_manager.h"
#include "service/settings_manager.h"
#include "service/url_manager.h"
#include "tests/common/http_test_server.h"
#include "tests/common/own_display.h"
#include "tests/common/page_log.h"
#include "tests/desktoppage/desktop_page_test.h"

namespace {

// Drives the next modal dialog from outside, as a user does: once the dialog is on
// screen, xdotool activates that very window and types text (if any); once the dialog's
// field holds that text (typed again if a busy machine lost keys), xdotool presses key.
// A dialog still open well after its driver ended is closed, with a warning, so that a
// missed key fails the test instead of leaving it blocked in the dialog.
void driveDialog(QProcess* driver, const QString& title_part, const QString& text, const QString& key) {
  // The previous dialog's watch, if it is still there, ends here.
  delete driver->findChild<QTimer*>();
  auto* poll = new QTimer(driver);
  auto idle_ticks = std::make_shared<int>(0);
  auto typings = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, driver, [=] {
    QWidget* dialog = QApplication::activeModalWidget();
    const bool running = driver->state() != QProcess::NotRunning;
    if (driver->property("started").toBool()) {
      if (!running && dialog && ++*idle_ticks > 200) {
        qWarning("closing a dialog its driver left open: %s", qPrintable(dialog->windowTitle()));
        dialog->close();
      }
      if (!running && !dialog) {
        poll->deleteLater();
      }
      return;
    }
    if (running || !dialog || !dialog->isVisible() || !dialog->windowTitle().contains(title_part)) {
      return;
    }
    const QString activate = QStringLiteral("xdotool windowactivate --sync %1; sleep 0.2; ").arg(dialog->winId());
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    const bool typed = text.isEmpty() || (field && field->text() == text);
    if (!typed && *typings < 3) {
      ++*typings;
      driver->start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("sleep 0.3; ") + activate +
                                               QStringLiteral("xdotool key ctrl+a; xdotool type '%1'").arg(text)});
      return;
    }
    driver->setProperty("started", true);
    driver->start(QStringLiteral("sh"), {QStringLiteral("-c"), activate + QStringLiteral("xdotool key %1").arg(key)});
  });
  driver->setProperty("started", false);
  poll->start(100);
}

// The driver has ended (often already, with its dialog) and found its dialog.
bool driverDone(QProcess& driver) {
  if (!QTest::qWaitFor([&driver] { return driver.property("started").toBool(); }, 30000)) {
    qWarning("no dialog showed for the driver");
    return false;
  }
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
  // Keys typed into a dialog go wherever the focus is: the other tests sharing the
  // display must not take it, so the dialogs run on a display of their own.
  if (!tests::onOwnDisplay("TG_DESKTOP_PAGE_CHILD")) {
    tests::runOnOwnDisplay("TG_DESKTOP_PAGE_CHILD", {QStringLiteral("appDialogs")});
    return;
  }
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  QProcess driver;
  // Save: the chosen path comes back as an event before the answer.
  const QString saved = QDir::home().filePath(QStringLiteral("saved-list.m3u"));
  driveDialog(&driver, QStringLiteral("Save the list"), saved, QStringLiteral("Return"));
  QCOMPARE(call("app.openSaveFileDialog", "['kw', 'Save the list', 'Lists (*.m3u)', 'list.m3u']"),
           QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(QJsonDocument(page_->all("app.onSaveFileDialog").last().toArray()).toJson(QJsonDocument::Compact),
           QJsonDocument(QJsonArray{"kw", 0, saved}).toJson(QJsonDocument::Compact));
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
  driveDialog(&driver, QString(), QString(), QStringLiteral("Escape"));
  QCOMPARE(call("app.selectSystemFileLimitCount", "['a', 'b', 'c', 'Images (*.png)', '3']"), QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onSelectFileLimitCount").last(), QJsonValue(QJsonArray{"keyword", 0, QJsonArray()}));

  // Colour: accepted as it opened, the colour the page named comes back.
  driveDialog(&driver, QString(), QString(), QStringLiteral("Return"));
  QCOMPARE(call("app.chooseColor", "['swatch', 'ff8000']"), QJsonValue(QJsonArray()));
  QVERIFY(driverDone(driver));
  QCOMPARE(page_->all("app.onchooseColorResult").last(), QJsonValue(QJsonArray{"swatch", 255, 128, 0}));
}
