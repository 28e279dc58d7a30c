/*
 * Checks that a channel, created without a parent, owns its fifteen bridge objects as children in
 * a fixed order, each reachable through a property, and that deleting it deletes them and cuts off
 * its forwarders.
 */
#include "tests/bridge/bridge_test.h"

void BridgeTest::channelHoldsItsObjects() {
  ui::WebView window(peers());
  auto* ch = new channel::Channel(&window, peers());
  QCOMPARE(ch->objectName(), QStringLiteral("channel"));
  QVERIFY(ch->parent() == nullptr);
  const QStringList properties = {"app", "audio_player", "browser", "download", "error_handler",
                                  "ipc", "music_library", "os", "player", "proxy_handler",
                                  "storage", "subprocess", "tray_icon", "update", "winhelper"};
  // Object names drop the underscore of the property name, except tray_icon: audio_player is named
  // audioplayer.
  const QStringList names = {"app", "audioplayer", "browser", "download", "errorhandler",
                             "ipc", "musiclibrary", "os", "player", "proxyhandler",
                             "storage", "subprocess", "tray_icon", "update", "winhelper"};
  QCOMPARE(ch->children().size(), properties.size());
  for (int i = 0; i < properties.size(); ++i) {
    QObject* object = ch->property(properties[i].toLatin1().constData()).value<QObject*>();
    QVERIFY2(object, qPrintable(properties[i]));
    QCOMPARE(object->parent(), ch);
    QCOMPARE(ch->children().at(i), object);
    QCOMPARE(object->objectName(), names[i]);
  }
  QCOMPARE(ch->winhelper->window(), static_cast<native::WindowHost*>(&window));
  QPointer<QObject> player = ch->player;
  QStringList sent;
  channel::EventForwarder::connectAll(ch, [&sent](const channel::ProcessMessage& m) { sent << m.stringArgument(0); });
  delete ch;
  QVERIFY(player.isNull());
  // A hub signal emitted after the delete must find no forwarder of the dead channel, so nothing
  // is collected.
  emit wired_->signalManager->onRequestLikeSong();
  QVERIFY(sent.isEmpty());
}
