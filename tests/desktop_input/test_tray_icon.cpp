/*
 * Drives the tray icon from a page and through the method dispatcher, and checks what a separate
 * StatusNotifier host process reports about it. waitForHost reads the host's standard output line
 * by line as JSON objects and keeps the event loop running between reads. hostEvent and state
 * build the predicates that pick out one report line. The first test installs, restyles, clicks
 * and uninstalls the icon from page calls. The second sends method calls straight to the
 * dispatcher and compares their error messages.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <functional>

#include "channel/channel.h"
#include "channel/method_dispatcher.h"
#include "native/tray_icon.h"
#include "service/system_tray_icon.h"
#include "tests/desktop_input/desktop_input_test.h"
#include "ui/views/web_view.h"

using namespace desktop_input;

namespace {

// Reads the tray host's report lines until one satisfies `wanted` (the event loop keeps
// running meanwhile: the host asks the icon for its properties over the bus).
QJsonObject waitForHost(QProcess& host, const std::function<bool(const QJsonObject&)>& wanted) {
  // One 30-second budget covers the whole wait, however many unwanted lines arrive in between.
  QElapsedTimer timer;
  timer.start();
  while (!timer.hasExpired(30000)) {
    while (host.canReadLine()) {
      // Lines that do not match are consumed and dropped, so a later wait only sees reports
      // written after the one returned here. A line that is not a JSON object reaches wanted as an
      // empty object.
      const QJsonObject line = QJsonDocument::fromJson(host.readLine()).object();
      if (wanted(line)) return line;
    }
    QTest::qWait(20);
  }
  // On timeout this returns an object whose event is "timed out" rather than an empty object.
  return QJsonObject{{"event", "timed out"}};
}

std::function<bool(const QJsonObject&)> hostEvent(const char* name) {
  // Only the pointer is captured, so name must outlive the predicate; every caller here passes a
  // string literal.
  return [name](const QJsonObject& line) { return line.value("event").toString() == QLatin1String(name); };
}

std::function<bool(const QJsonObject&)> state(const QString& title, const QJsonArray& centre) {
  return [=](const QJsonObject& line) {
    // Both the title and the centre array from the report must match, so one line has to show the
    // tooltip and the icon together.
    return line.value("event").toString() == QLatin1String("state") && line.value("title").toString() == title &&
           line.value("icon").toObject().value("centre").toArray() == centre;
  };
}

channel::ProcessMessage methodCall(const QString& name, const QString& json) {
  // Builds the message the dispatcher reads: the method name, its arguments as JSON text and a
  // fixed third value.
  return channel::ProcessMessage{QStringLiteral("MethodCall"), {name, json, 5}};
}

}  // namespace

// The icon in a StatusNotifier tray host: installed, dressed and clicked from the page.
void DesktopInputTest::trayIconInATrayHost() {
  QVERIFY(tray_host_.state() == QProcess::Running);
  Services services;
  QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
  // The icon is hidden until the page calls install.
  QVERIFY(!services.tray_icon->isVisible());
  PageWindow page(services);
  QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 60000);
  const QString tip = QString::fromUtf8("Tune Garden – 播放中");
  call(page, "tray_icon.setIcon", "['vireola://vireola/desktop-input-test/red.svg']");
  call(page, "tray_icon.setToolTip", "['" + tip + "']");
  call(page, "tray_icon.install", "[]");
  // The host first reports the registration, with a path that begins with '/'.
  QVERIFY(waitForHost(tray_host_, hostEvent("registered")).value("path").toString().startsWith('/'));
  QVERIFY(!waitForHost(tray_host_, state(tip, {255, 255, 0, 0})).contains("timed out"));
  page.run("callAndReport('installed', 'tray_icon.wasInstall', [])");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("installed"), QJsonArray{QJsonArray{true}}, 30000);

  // The boolean false becomes the tooltip text "false", which the next wait expects as the title.
  call(page, "tray_icon.setToolTip", "[false]");
  call(page, "tray_icon.setIcon", "['vireola://vireola/desktop-input-test/blue.svg']");
  QVERIFY(!waitForHost(tray_host_, state("false", {255, 0, 0, 255})).contains("timed out"));

  // The host takes commands on its standard input: "activate" should reach the page as onclick and
  // "context" as onrightclick, each with no arguments.
  tray_host_.write("activate\n");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("tray_icon.onclick"), QJsonArray{QJsonArray()}, 30000);
  tray_host_.write("context\n");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("tray_icon.onrightclick"), QJsonArray{QJsonArray()}, 30000);
  // A double click or a middle click is not reported.
  QSignalSpy clicks(services.tray_icon, &service::SystemTrayIcon::onClick);
  QSignalSpy right_clicks(services.tray_icon, &service::SystemTrayIcon::onRightClick);
  // These signals are emitted directly on the icon, without the host, and the spies must show that
  // neither case is turned into a click.
  emit services.tray_icon->activated(QSystemTrayIcon::DoubleClick);
  emit services.tray_icon->activated(QSystemTrayIcon::MiddleClick);
  QCOMPARE(clicks.count() + right_clicks.count(), 0);

  // A picture that is not among the resources leaves the icon without one.
  call(page, "tray_icon.setIcon", "['vireola://vireola/desktop-input-test/none.svg']");
  // Setting a picture that cannot be found clears the icon instead of keeping blue.svg.
  QTRY_VERIFY_WITH_TIMEOUT(services.tray_icon->icon().isNull(), 30000);

  call(page, "tray_icon.uninstall", "[]");
  QVERIFY(!waitForHost(tray_host_, hostEvent("unregistered")).contains("timed out"));
  page.run("callAndReport('installed', 'tray_icon.wasInstall', [])");
  // After uninstall, the page's second wasInstall report is false.
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("installed").size(), 2, 30000);
  QCOMPARE(page.reported("installed").at(1), QJsonValue(QJsonArray{false}));
}

// The tray rows refuse wrong argument counts and types, and answer the balloon call
// although it shows nothing.
void DesktopInputTest::trayIconCallsRefused() {
  Services services;
  channel::Channel ch(nullptr, services.peers());
  QStringList errors;
  // A refused call makes dispatch return false. After each refused call, errors holds just that
  // call's message.
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall("tray_icon.install", "[1]"), ch, &errors));
  QCOMPARE(errors, QStringList{"Arguments count mismatch(native::TrayIcon::install), expecting 0."});
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall("tray_icon.setIcon", "[5]"), ch, &errors));
  QCOMPARE(errors, QStringList{"Cannot cast arg0 to QString for native::TrayIcon::setIcon."});
  QVERIFY(!services.tray_icon->isVisible());
  // An empty object is accepted as the arguments of a method that takes none.
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("tray_icon.install", "{}"), ch));
  QVERIFY(services.tray_icon->isVisible());
  // popBalloon only logs this debug line, and ignoreMessage keeps it out of the test output.
  QTest::ignoreMessage(QtDebugMsg, "TODO [TrayIcon]::popupBalloon()  QMap()");
  const auto answer = channel::MethodDispatcher::dispatch(methodCall("tray_icon.popBalloon", "[null]"), ch);
  QVERIFY(answer);
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("tray_icon.uninstall", "[]"), ch));
  QVERIFY(!services.tray_icon->isVisible());

}
