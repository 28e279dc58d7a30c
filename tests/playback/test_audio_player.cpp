/*
 * Tests native::AudioPlayer, the object the page uses to control playback, in three ways. Its
 * methods are called directly while QSignalSpy records its on* signals. Raw MethodCall messages
 * are handed to MethodDispatcher without a browser. A real page in ui::WebView runs script whose
 * reports are read through PageLog. Every path drives the one shared service::MediaPlayer. The
 * page side counts time in seconds and volume from 0 to 1, while the player uses milliseconds and
 * 0 to 100. Slots that play audio restore the volume and wait for fades before returning.
 */
#include "tests/playback/playback_test.h"

void PlaybackTest::pageAudioPlayer() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QObject owner;
  // Parented to a local owner, so the page object is deleted when the slot returns.
  auto* page = new native::AudioPlayer(&owner, wired_->peers());
  QCOMPARE(page->objectName(), QStringLiteral("audioplayer"));
  QSignalSpy loads(page, &native::AudioPlayer::onLoad);
  QSignalSpy states(page, &native::AudioPlayer::onPlayState);
  QSignalSpy seeks(page, &native::AudioPlayer::onSeek);
  QSignalSpy progress(page, &native::AudioPlayer::onPlayProgress);
  QSignalSpy volumes(page, &native::AudioPlayer::onVolume);
  QSignalSpy ends(page, &native::AudioPlayer::onEnd);
  QSignalSpy tray(wired_->signalManager, &service::SignalManager::onUpdateSystemTrayContextMenu);

  page->load(QStringLiteral("track-1"), localTrack(mp3_));
  page->play(QStringLiteral("track-1"), QStringLiteral("resume-1"));
  // Checked right after the calls without waiting, so load or play updates the tray menu at once.
  QCOMPARE(tray.count(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
  QCOMPARE(loads.first().at(0).toString(), QStringLiteral("track-1"));
  const QVariantMap loaded = loads.first().at(1).toMap();
  // On success code is 0 and both errorCode and activeCode are 1.
  QCOMPARE(loaded.value("code").toInt(), 0);
  QCOMPARE(loaded.value("errorCode").toInt(), 1);
  QCOMPARE(loaded.value("activeCode").toInt(), 1);
  QCOMPARE(loaded.value("errorString").toString(), QString());
  QVERIFY2(loaded.value("duration").toDouble() > 5.5, qPrintable(loaded.value("duration").toString()));
  QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), 30000);
  // onPlayState carries the play id, the request id and the state, where 1 means playing.
  QCOMPARE(states.first(), (QList<QVariant>{"track-1", "resume-1", 1}));
  // The page reports seconds and the player milliseconds, so 6000 ms must show as 6.0.
  QTRY_COMPARE_WITH_TIMEOUT(page->duration(), player->duration() / 1000.0, 30000);
  QVERIFY(page->duration() > 5.5 && page->duration() < 6.5);

  // A seek is answered by the next position report, before its progress event.
  QTRY_VERIFY_WITH_TIMEOUT(player->isSeekable(), 30000);
  progress.clear();
  page->seek(QStringLiteral("track-1"), QStringLiteral("seek-1"), 2.4567);
  QTRY_COMPARE_WITH_TIMEOUT(seeks.count(), 1, 30000);
  QCOMPARE(seeks.first().mid(0, 3), (QList<QVariant>{"track-1", "seek-1", 0}));
  // The reported position comes from the player's next report, so it is at least 2.4 rather than
  // exactly 2.4567.
  QVERIFY(seeks.first().at(3).toDouble() >= 2.4);
  QVERIFY(!progress.isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(progress.count() >= 2, 30000);
  // More progress events arrive, but the seek is answered only once.
  QCOMPARE(seeks.count(), 1);
  QVERIFY(page->getCurrentTime() >= 2.4);

  // Volume in fractions; the event carries no play id. (Two events for each of the
  // switch and the play fade come first.)
  QTRY_VERIFY_WITH_TIMEOUT(volumes.count() >= 4, kFadeTimeoutMs);
  volumes.clear();
  page->setVolume(QStringLiteral("ignored"), QStringLiteral("volume-1"), 0.555);
  QTRY_COMPARE_WITH_TIMEOUT(volumes.count(), 1, kFadeTimeoutMs);
  // The play id argument is not echoed back. 0.555 returns as 0.55 because it passes through the
  // player's whole-percent volume and the half percent is dropped.
  QCOMPARE(volumes.first(), (QList<QVariant>{QString(), "volume-1", 0, 0.55}));
  QCOMPARE(page->getVolume(), 0.55);
  page->mute(true);
  QVERIFY(page->isMuted());
  // Muting adds one onVolume event at once, with no extra waiting.
  QCOMPARE(volumes.count(), 2);
  page->mute(false);

  page->pause(QStringLiteral("track-1"), QStringLiteral("pause-1"));
  QTRY_VERIFY_WITH_TIMEOUT(states.contains({"track-1", "pause-1", 2}), kFadeTimeoutMs);
  const int before_stop = states.count();
  const int tray_before_stop = tray.count();
  page->stop(QStringLiteral("track-1"));
  QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::StoppedState, kFadeTimeoutMs);
  // Stopping emits no onPlayState, but it still updates the tray menu.
  QCOMPARE(states.count(), before_stop);
  QVERIFY(tray.count() > tray_before_stop);

  // Played to the end.
  page->play(QStringLiteral("track-1"), QStringLiteral("resume-2"));
  // Seeks near the end of the roughly six-second track so that onEnd arrives quickly.
  page->seek(QStringLiteral("track-1"), QStringLiteral("seek-2"), 5.0);
  QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
  QCOMPARE(ends.first(), (QList<QVariant>{"track-1", QVariantMap{{"code", 0}}}));
  page->setVolume(QString(), QString(), 1.0);
  // Restores full volume for later slots. The player reaches 100 through a fade, so the value is
  // polled.
  QTRY_COMPARE_WITH_TIMEOUT(player->volume(), 100, kFadeTimeoutMs);
  waitForFadesToSettle();
}

void PlaybackTest::pageAudioPlayerLoadResults() {
  QObject owner;
  auto* page = new native::AudioPlayer(&owner, wired_->peers());
  QSignalSpy loads(page, &native::AudioPlayer::onLoad);
  // Also fails the test if this warning is not printed.
  QTest::ignoreMessage(QtWarningMsg, "[MediaPlayer]::load() invalid track_info!");
  page->load(QStringLiteral("track-2"), {{"type", 4}, {"songId", "1"}});
  // A type 4 track without a stream URL is refused at once, with code 10003 and no other fields.
  QCOMPARE(loads.count(), 1);
  QCOMPARE(loads.first(), (QList<QVariant>{"track-2", QVariantMap{{"code", 10003}}}));

  // A file that is no audio at all.
  const QString garbage = root_.filePath(QStringLiteral("garbage.mp3"));
  QVERIFY(writeFile(garbage, QByteArray(4096, 'g')));
  page->load(QStringLiteral("track-3"), localTrack(garbage));
  page->play(QStringLiteral("track-3"), QStringLiteral("resume-3"));
  // A file that is not audio is only found out while loading, so code 2 arrives later and is
  // polled.
  QTRY_VERIFY_WITH_TIMEOUT(loads.contains({"track-3", QVariantMap{{"code", 2}}}), 30000);
  waitForFadesToSettle();
}

// answered is false when the dispatcher returns no reply, for example when the argument count or
// types do not fit. The rows show that seek accepts a number given as text but not a bool, that
// mute needs a bool, that switchEffect takes its list as JSON text, and that the method prefix is
// audio_player, not the object name.
void PlaybackTest::pageAudioPlayerCalls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("json");
  QTest::addColumn<bool>("answered");
  QTest::addColumn<QJsonArray>("result");
  QTest::newRow("volume") << "audio_player.getVolume" << "[]" << true << QJsonArray{1.0};
  QTest::newRow("volume with an argument") << "audio_player.getVolume" << "[1]" << false << QJsonArray();
  QTest::newRow("muted") << "audio_player.isMuted" << "[]" << true << QJsonArray{false};
  QTest::newRow("nothing loaded") << "audio_player.duration" << "[]" << true << QJsonArray{0.0};
  QTest::newRow("position") << "audio_player.getCurrentTime" << "[]" << true << QJsonArray{0.0};
  QTest::newRow("seek from text") << "audio_player.seek" << "[\"p\",\"s\",\"12.5\"]" << true << QJsonArray();
  QTest::newRow("seek from true") << "audio_player.seek" << "[\"p\",\"s\",true]" << false << QJsonArray();
  QTest::newRow("mute from a number") << "audio_player.mute" << "[1]" << false << QJsonArray();
  QTest::newRow("mute off") << "audio_player.mute" << "[false]" << true << QJsonArray();
  QTest::newRow("pause with numbers") << "audio_player.pause" << "[1,2]" << false << QJsonArray();
  QTest::newRow("stop with null") << "audio_player.stop" << "[null]" << false << QJsonArray();
  QTest::newRow("load with an array") << "audio_player.load" << "[\"p\",[]]" << false << QJsonArray();
  QTest::newRow("effect from text") << "audio_player.switchEffect" << "[\"id\",\"[{\\\"name\\\":\\\"fade\\\",\\\"on\\\":true}]\"]"
                                    << true << QJsonArray();
  QTest::newRow("effect from null") << "audio_player.switchEffect" << "[\"id\",null]" << false << QJsonArray();
  QTest::newRow("object name is no prefix") << "audioplayer.getVolume" << "[]" << false << QJsonArray();
  QTest::newRow("play mode") << "audio_player.setPlayMode" << "[\"loop\"]" << true << QJsonArray();
}

// The dispatcher's side of the page's calls, without a browser.
void PlaybackTest::pageAudioPlayerCalls() {
  QFETCH(QString, name);
  QFETCH(QString, json);
  QFETCH(bool, answered);
  QFETCH(QJsonArray, result);
  service::MediaPlayer* player = wired_->mediaPlayer;
  // Clears the media so the duration and position rows see nothing loaded and read 0.
  player->setMedia(QMediaContent());
  ui::WebView window(wired_->peers());
  channel::Channel ch(&window, wired_->peers());
  const auto answer =
      channel::MethodDispatcher::dispatch(channel::ProcessMessage{QStringLiteral("MethodCall"), {name, json, 9}}, ch);
  QCOMPARE(bool(answer), answered);
  if (answered) {
    QCOMPARE(answer->name, QStringLiteral("CallReturn"));
    QCOMPARE(answer->intArgument(0), 9);
    // The payload is a quoted JSON literal, so payloadArray unwraps it before comparing.
    QCOMPARE(payloadArray(answer->stringArgument(1)), result);
  }
}

void PlaybackTest::pageDrivesPlayback() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  ui::WebView window(wired_->peers());
  QCefWebview* webview = window.webview();
  window.resize(300, 200);
  window.load(QUrl(QStringLiteral("vireola://vireola/playback-test/page.html")));
  QVERIFY(webview->browser());
  // Collects the entries the page reports, grouped by tag.
  const tests::PageLog page(webview);
  // The arguments of the first entry with the tag whose arguments pass the check.
  auto seen = [&page](const QString& tag, std::function<bool(const QJsonArray&)> check) {
    for (const QJsonValue& arguments : page.all(tag)) {
      if (check(arguments.toArray())) {
        return arguments.toArray();
      }
    }
    return QJsonArray();
  };
  auto any = [](const QJsonArray&) { return true; };
  // The page reports ready with the payload [1]. Loading the page can take longer than a track,
  // hence the 60 s wait.
  QTRY_VERIFY_WITH_TIMEOUT(!seen("ready", any).isEmpty(), 60000);
  QCOMPARE(seen("ready", any), (QJsonArray{1.0}));

  // The path is JSON-encoded inside an array and indexed with [0] in the script, so any quote or
  // backslash in it stays valid script text.
  const QString path = QString::fromUtf8(QJsonDocument(QJsonArray{mp3_}).toJson(QJsonDocument::Compact));
  page.run(QStringLiteral("callAndReport('load', 'audio_player.load', ['pid-1', {type: 0, path: %1[0]}]);"
                          "callAndReport('play', 'audio_player.play', ['pid-1', 'resume-1']);")
               .arg(path));
  // Waits for the successful onLoad, not just any one, since other load answers may also be
  // reported.
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onLoad", [](const QJsonArray& a) { return a.at(1)["code"] == 0; }).isEmpty(), 30000);
  const QJsonArray loaded = seen("onLoad", [](const QJsonArray& a) { return a.at(1)["code"] == 0; });
  QCOMPARE(loaded.at(0), QJsonValue("pid-1"));
  QVERIFY(loaded.at(1)["duration"].toDouble() > 5.5);
  QCOMPARE(loaded.at(1)["activeCode"], QJsonValue(1));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onPlayState", any).isEmpty(), 30000);
  QCOMPARE(seen("onPlayState", any), (QJsonArray{"pid-1", "resume-1", 1}));
  // The load call itself returns an empty result; its outcome arrives through onLoad.
  QCOMPARE(seen("load", any), QJsonArray());
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onPlayProgress", any).isEmpty(), 30000);
  QCOMPARE(seen("onPlayProgress", any).at(0), QJsonValue("pid-1"));

  // Seek, volume and mute, in the page's units.
  QTRY_VERIFY_WITH_TIMEOUT(player->isSeekable(), 30000);
  page.run(QStringLiteral("callAndReport('seek', 'audio_player.seek', ['pid-1', 'seek-1', 2.5]);"
                          "callAndReport('volume', 'audio_player.setVolume', ['x', 'volume-1', 0.5]);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onSeek", any).isEmpty(), 30000);
  const QJsonArray sought = seen("onSeek", any);
  QCOMPARE(sought.at(1), QJsonValue("seek-1"));
  // Code 0 means the seek succeeded. The position that follows is again only a lower bound.
  QCOMPARE(sought.at(2), QJsonValue(0));
  QVERIFY(sought.at(3).toDouble() >= 2.4);
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onVolume", [](const QJsonArray& a) { return a.at(1) == "volume-1"; }).isEmpty(),
                           kFadeTimeoutMs);
  QCOMPARE(seen("onVolume", [](const QJsonArray& a) { return a.at(1) == "volume-1"; }),
           (QJsonArray{"", "volume-1", 0, 0.5}));
  page.run(QStringLiteral("callAndReport('mute', 'audio_player.mute', [true]);"
                          "callAndReport('muted', 'audio_player.isMuted', []);"
                          "callAndReport('duration', 'audio_player.duration', []);"
                          "callAndReport('time', 'audio_player.getCurrentTime', []);"
                          "callAndReport('buffer', 'audio_player.getDownloadSchedule', []);"
                          "callAndReport('getVolume', 'audio_player.getVolume', []);"));
  // Waits for the batch's last call before reading the results of the others.
  QTRY_VERIFY_WITH_TIMEOUT(!seen("getVolume", any).isEmpty(), 30000);
  QCOMPARE(seen("muted", any), (QJsonArray{true}));
  QVERIFY(player->isMuted());
  // The page's duration must equal the player's milliseconds divided by 1000, within a thousandth
  // of a second.
  QVERIFY(qAbs(seen("duration", any).at(0).toDouble() - player->duration() / 1000.0) < 0.001);
  QVERIFY(seen("time", any).at(0).toDouble() >= 2.4);
  QVERIFY(seen("buffer", any).at(0).isDouble());
  QCOMPARE(seen("getVolume", any), (QJsonArray{0.5}));

  // Pause, then stop: a stop brings no play state.
  page.run(QStringLiteral("callAndReport('mute', 'audio_player.mute', [false]);"
                          "callAndReport('pause', 'audio_player.pause', ['pid-1', 'pause-1']);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onPlayState", [](const QJsonArray& a) { return a.at(2) == 2; }).isEmpty(),
                           kFadeTimeoutMs);
  QCOMPARE(seen("onPlayState", [](const QJsonArray& a) { return a.at(2) == 2; }), (QJsonArray{"pid-1", "pause-1", 2}));
  // As with the direct calls, stopping brings no play state, so the player's own state is polled.
  page.run(QStringLiteral("callAndReport('stop', 'audio_player.stop', ['pid-1']);"));
  QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::StoppedState, kFadeTimeoutMs);

  // A track the player refuses.
  QTest::ignoreMessage(QtWarningMsg, "[MediaPlayer]::load() invalid track_info!");
  page.run(QStringLiteral("callAndReport('bad load', 'audio_player.load', ['pid-2', {type: 4, songId: '5'}]);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onLoad", [](const QJsonArray& a) { return a.at(0) == "pid-2"; }).isEmpty(), 30000);
  QCOMPARE(seen("onLoad", [](const QJsonArray& a) { return a.at(0) == "pid-2"; }),
           (QJsonArray{"pid-2", QJsonObject{{"code", 10003}}}));
  // Sets full volume on the player directly, so later slots do not inherit 0.5.
  player->setVolume(100);
  waitForFadesToSettle();
}
