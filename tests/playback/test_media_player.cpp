/*
 * Checks the media player: how a track record map is read into track info, which load errors are
 * reported, and how play, pause and stop move through volume fades. It also covers online tracks,
 * which stream from the local test server, are copied into the song cache, and play from that copy
 * the next time. The tests share one player, so each waits for fades to settle and sets volumes
 * back before it ends. Volume changes are followed through volumeChangedWithAnimation, and
 * position reports through mediaPositionChanged.
 */
#include "tests/playback/playback_test.h"

// Each row loads one map and checks one field of the resulting track info.
void PlaybackTest::trackRecord_data() {
  QTest::addColumn<QVariantMap>("map");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QVariant>("expected");
  const QVariantMap base{{"type", 2}};
  // Copies base into each row's map so every row keeps the type 2.
  auto with = [base](const QString& key, const QVariant& value) {
    QVariantMap map = base;
    map.insert(key, value);
    return map;
  };
  // Durations given in seconds are stored in microseconds: 215.5 × 1,000,000 = 215500000.
  QTest::newRow("duration in microseconds") << with("duration", 215.5) << "duration" << QVariant(Q_INT64_C(215500000));
  QTest::newRow("duration from text") << with("duration", "3") << "duration" << QVariant(Q_INT64_C(3000000));
  QTest::newRow("duration garbage") << with("duration", "long") << "duration" << QVariant(Q_INT64_C(0));
  // A numeric value in a text field is stored as its decimal text.
  QTest::newRow("number as text") << with("bitrate", 320000) << "bitrate" << QVariant(QStringLiteral("320000"));
  QTest::newRow("missing md5") << base << "md5" << QVariant(QString());
  // A list value cannot be read as text, so the field stays empty.
  QTest::newRow("list is no text") << with("path", QVariantList{1, 2}) << "path" << QVariant(QString());
  QTest::newRow("type 2 kept") << base << "type" << QVariant(2);
}

// Every successful load signals exactly one reset and one change, and no load error.
void PlaybackTest::trackRecord() {
  QFETCH(QVariantMap, map);
  QFETCH(QString, field);
  QFETCH(QVariant, expected);
  service::MediaPlayer* player = wired_->mediaPlayer;
  // The previous track's values must not survive into this one.
  player->load({{"type", 2}, {"md5", "old"}, {"duration", 9}, {"bitrate", "1"}, {"path", "/old"}});
  QSignalSpy reset(player, &service::MediaPlayer::trackInfoReset);
  QSignalSpy changed(player, &service::MediaPlayer::trackInfoChanged);
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);
  // Loading a filled-in record first shows that keys missing from this map are cleared and do not
  // keep the old values.
  player->load(map);
  QCOMPARE(reset.count(), 1);
  QCOMPARE(changed.count(), 1);
  QCOMPARE(errors.count(), 0);
  const TrackInfo* info = player->trackInfo();
  const QVariantMap actual{{"duration", info->duration}, {"bitrate", info->bitrate}, {"md5", info->md5},
                           {"path", info->path},         {"type", info->type}};
  QCOMPARE(actual.value(field), expected);
}

// Checks that setInfo fills in defaults and keeps the fields that load set.
void PlaybackTest::setInfoDefaults() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy reset(player, &service::MediaPlayer::trackInfoReset);
  QSignalSpy changed(player, &service::MediaPlayer::trackInfoChanged);
  player->load({{"type", 2}, {"songId", "77"}});
  // An empty artist name and a missing song name both get fixed fallback names, and the number 5
  // is stored as the text "5".
  player->setInfo({{"artistName", ""}, {"albumName", "Album"}, {"url", 5}});
  QCOMPARE(reset.count(), 1);
  // setInfo signals a change but no reset; the reset and the first change both come from load.
  QCOMPARE(changed.count(), 2);
  const TrackInfo* info = player->trackInfo();
  QCOMPARE(info->artistName, QStringLiteral("未知歌手"));
  QCOMPARE(info->songName, QStringLiteral("未知歌曲"));
  QCOMPARE(info->albumName, QStringLiteral("Album"));
  QCOMPARE(info->url, QStringLiteral("5"));
  QCOMPARE(info->songId, QStringLiteral("77"));
  // A second setInfo with no album name clears the album, so setInfo replaces the names rather
  // than merging them.
  player->setInfo({{"artistName", "Singer"}, {"songName", "Song"}});
  QCOMPARE(info->artistName, QStringLiteral("Singer"));
  QCOMPARE(info->albumName, QString());
}

// Code 4 marks a local file that cannot be used, and 10003 marks an online record missing its song
// id or its URL.
void PlaybackTest::loadErrors_data() {
  QTest::addColumn<QVariantMap>("map");
  QTest::addColumn<int>("code");
  // The temp path is chosen so no file exists there.
  QTest::newRow("deleted file") << localTrack(QDir::temp().filePath("tg-no-such-song.mp3")) << 4;
  QTest::newRow("empty path") << localTrack(QString()) << 4;
  QTest::newRow("no path key") << QVariantMap{{"type", 0}} << 4;
  QTest::newRow("online without song id") << QVariantMap{{"type", 4}, {"musicurl", "http://127.0.0.1:1/a.mp3"}} << 10003;
  // A type that is not a number is treated as a local file, which has no path here.
  QTest::newRow("type garbage is a local file") << QVariantMap{{"type", "online"}} << 4;
  QTest::newRow("online without url") << QVariantMap{{"type", 4}, {"songId", "1"}} << 10003;
}

// A failed load must leave playback untouched apart from the one change signal and the error.
void PlaybackTest::loadErrors() {
  QFETCH(QVariantMap, map);
  QFETCH(int, code);
  service::MediaPlayer* player = wired_->mediaPlayer;
  // Keeps the media from before the load to show that a failed load does not replace it.
  const QMediaContent before = player->media();
  QSignalSpy changed(player, &service::MediaPlayer::trackInfoChanged);
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);
  QSignalSpy volumes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  // Local failures log a critical message about the path, and online ones log a warning about the
  // record.
  if (code == 4) {
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("invalid resource path")));
  } else {
    QTest::ignoreMessage(QtWarningMsg, "[MediaPlayer]::load() invalid track_info!");
  }
  player->load(map);
  QCOMPARE(changed.count(), 1);
  QCOMPARE(intsOf(errors), QList<int>{code});
  // No fade starts and the media stays.
  QCOMPARE(player->volume(), 100);
  QCOMPARE(player->media(), before);
  QCOMPARE(volumes.count(), 0);
}

void PlaybackTest::localPlaybackWithFades() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy volumes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  QSignalSpy positions(player, &service::MediaPlayer::mediaPositionChanged);
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);

  // Loading starts a stop fade on the old media before the switch.
  player->load(localTrack(mp3_));
  QCOMPARE(player->volume(), 66);  // the stop fade starts at two thirds
  player->playWithFade();           // queued until the media has switched
  QCOMPARE(player->state(), QMediaPlayer::StoppedState);
  // The stop fade ends at 0 and the volume returns to 100, then the play fade starts at 66 and
  // ends at 100.
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(volumes), (QList<int>{0, 100, 66, 100}), kFadeTimeoutMs);
  QCOMPARE(player->media().request().url(), QUrl::fromLocalFile(mp3_));
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);
  QCOMPARE(player->volume(), 100);

  // Positions every tick while playing, moving forward.
  QTRY_VERIFY_WITH_TIMEOUT(positions.count() >= 10 && positions.last().at(0).toLongLong() > 300, 20000);
  // Checks that the reported positions never go backwards.
  qint64 previous = -1;
  for (const QList<QVariant>& arguments : positions) {
    QVERIFY(arguments.at(0).toLongLong() >= previous);
    previous = arguments.at(0).toLongLong();
  }

  // A bad load leaves the song playing.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("invalid resource path")));
  // The failed load of a missing file does not stop or switch the current song.
  player->load(localTrack(root_.filePath("gone.mp3")));
  QCOMPARE(intsOf(errors), QList<int>{4});
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);

  // Pause at volume 100: 66 at once, 0 after the fade, paused, 100 again.
  volumes.clear();
  player->pauseWithFade();
  QCOMPARE(player->volume(), 66);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(volumes), (QList<int>{0, 100}), kFadeTimeoutMs);
  QCOMPARE(player->state(), QMediaPlayer::PausedState);
  QCOMPARE(player->volume(), 100);
  // Counts the reports so far, to show they resume after the pause is undone.
  const int reports = positions.count();
  // Paused, so the toggle resumes with a play fade, which adds the same four volume values as the
  // first play.
  player->togglePlayPause();
  QTRY_VERIFY_WITH_TIMEOUT(positions.count() > reports, kFadeTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(volumes), (QList<int>{0, 100, 66, 100}), kFadeTimeoutMs);
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);

  // The end of the file is reported by the base player.
  QSignalSpy statuses(player, &QMediaPlayer::mediaStatusChanged);
  // The file must play through to its end, hence the long timeout; the error count still holds
  // only the earlier failed load.
  QTRY_VERIFY_WITH_TIMEOUT(hasStatus(statuses, QMediaPlayer::EndOfMedia), 30000);
  QCOMPARE(errors.count(), 1);
  waitForFadesToSettle();
}

// Each row queues requests while a play fade runs and gives the volume changes and final state
// expected.
void PlaybackTest::requestsQueuedDuringFade_data() {
  QTest::addColumn<QStringList>("queued");
  QTest::addColumn<QList<int>>("volumes");
  QTest::addColumn<int>("state");
  // A pause asked for during the play fade runs after it ends: 66 to 100, then 0 and back to 100.
  QTest::newRow("pause after play fade")
      << QStringList{"pause"} << QList<int>{66, 100, 0, 100} << int(QMediaPlayer::PausedState);
  // A play that follows a queued pause cancels the pause, so only the play values appear.
  QTest::newRow("pause then play: only play")
      << QStringList{"pause", "play"} << QList<int>{66, 100, 66, 100} << int(QMediaPlayer::PlayingState);
  // A stop cuts the play fade short and clears the queue, so only the stop fade's 0 and 100 are
  // seen.
  QTest::newRow("stop drops the queue")
      << QStringList{"pause", "stop"} << QList<int>{0, 100} << int(QMediaPlayer::StoppedState);
}

// The state column is an int because the test data holds a plain int.
void PlaybackTest::requestsQueuedDuringFade() {
  QFETCH(QStringList, queued);
  QFETCH(QList<int>, volumes);
  QFETCH(int, state);
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy switched(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->load(localTrack(flac_));
  // The two volume changes mark the end of the stop fade that the load starts.
  QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 2, kFadeTimeoutMs);

  QSignalSpy changes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->playWithFade();
  // A play fade from a stopped player drops the volume to 0 at once.
  QCOMPARE(player->volume(), 0);
  for (const QString& request : queued) {
    if (request == "pause") {
      player->pauseWithFade();
    } else if (request == "play") {
      player->playWithFade();
    } else {
      player->stopWithFade();
      // The running play fade is replaced: the volume is back at once, then at 66.
      QCOMPARE(player->volume(), 66);
    }
  }
  // The spy was made after the load, so it only holds the changes from these requests.
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(changes), volumes, kFadeTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(int(player->state()), state, kFadeTimeoutMs);
  QCOMPARE(player->volume(), 100);
  waitForFadesToSettle();
}

// A volume set by the user during a play fade must stay once the fade ends.
void PlaybackTest::volumeChosenDuringFadeKept() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy switched(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->load(localTrack(flac_));
  QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 2, kFadeTimeoutMs);
  QSignalSpy changes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->playWithFade();
  // The 40 is reported at once and again when the fade ends, and the fade does not go back to 100.
  player->setVolumeWithAnimation(40);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(changes), (QList<int>{40, 40}), kFadeTimeoutMs);
  QCOMPARE(player->volume(), 40);
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);
  // Puts the volume back to 100 for the tests that follow, which expect it.
  player->setVolume(100);
  waitForFadesToSettle();
}

// The first play streams from the server while the cache saves a copy, and the second play uses
// that copy with no network request.
void PlaybackTest::onlineTrackStreamsThenPlaysCachedCopy() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  cache->clearCachedSongs();
  QSignalSpy cached(cache, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy positions(player, &service::MediaPlayer::mediaPositionChanged);
  server_.clearRequests();

  // Play is asked for once the stream has loaded: Qt's GStreamer back end now and then
  // never starts a stream whose play request came while it was still loading.
  auto loadThenPlay = [player](const QVariantMap& track) {
    QSignalSpy switched(player, &service::MediaPlayer::volumeChangedWithAnimation);
    player->load(track);
    // Waits for the stop fade before waiting for the media to load.
    QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 2, kFadeTimeoutMs);
    // Buffered media also counts, since either status means the stream can start.
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::LoadedMedia ||
                                 player->mediaStatus() == QMediaPlayer::BufferedMedia,
                             30000);
    player->playWithFade();
  };
  const QUrl url = server_.url(QStringLiteral("/song.mp3"));
  loadThenPlay(onlineTrack(url, QStringLiteral("501")));
  // Builds the failure message from the player's state and the server's request log, so a timeout
  // shows why the stream did not start.
  auto describe = [&] {
    QStringList requests;
    for (const QVariantMap& entry : server_.requests()) {
      requests << entry.value("path").toString() + " " + entry.value("range").toString() + " " +
                      entry.value("status").toString();
    }
    return QStringLiteral("state %1 status %2 error %3 position %4 reports %5 requests %6")
        .arg(player->state()).arg(player->mediaStatus()).arg(player->errorString()).arg(player->position())
        .arg(positions.size()).arg(requests.join(", "));
  };
  // A position past 300 ms shows the stream is really playing.
  QTRY_VERIFY2_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() > 300,
                            qPrintable(describe()), 30000);
  QCOMPARE(player->media().request().url(), url);
  QTRY_COMPARE_WITH_TIMEOUT(cached.count(), 1, 30000);
  // The copy's name begins with the song id 501, and its contents must match the source file byte
  // for byte.
  const QString copy = QDir(cacheDir()).absoluteFilePath(QStringLiteral("501-128000-abc123.mp3"));
  QCOMPARE(cached.first().at(1).toString(), copy);
  QCOMPARE(readAll(copy), readAll(mp3_));
  waitForFadesToSettle();

  // The next time the copy plays and the network is not asked.
  server_.clearRequests();
  positions.clear();
  loadThenPlay(onlineTrack(url, QStringLiteral("501")));
  QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() > 300, 30000);
  // The second load plays the local copy instead of the server URL.
  QCOMPARE(player->media().request().url(), QUrl::fromLocalFile(copy));
  // The request log was cleared before the second load, so an empty log means the network was not
  // used.
  QCOMPARE(server_.requests().size(), 0);
  waitForFadesToSettle();
  cache->clearCachedSongs();
}

// A 404 from the server must show up both as a player failure and as a cache error.
void PlaybackTest::streamErrorsReported() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  QSignalSpy cacheErrors(cache, &service::SimpleDownloadManager::onError);
  QSignalSpy statuses(player, &QMediaPlayer::mediaStatusChanged);
  // The overload is named because QMediaPlayer::error is also a getter.
  QSignalSpy errors(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error));
  cache->clearCachedSongs();
  player->load(onlineTrack(server_.url(QStringLiteral("/status/404")), QStringLiteral("404")));
  player->playWithFade();
  // The back end may report either an error or invalid media, so both are accepted.
  QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0 || hasStatus(statuses, QMediaPlayer::InvalidMedia), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(cacheErrors.count(), 1, 30000);
  // A failed download leaves no file in the cache.
  QCOMPARE(QDir(cacheDir()).entryList(QDir::Files), QStringList());
  waitForFadesToSettle();
}

// A stream that stops sending data must be reported as a stall while the player stays in the
// playing state.
void PlaybackTest::frozenStreamReportsStall() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);
  QSignalSpy positions(player, &service::MediaPlayer::mediaPositionChanged);
  // The server sends a little of the song and then nothing more.
  player->load(onlineTrack(server_.url(QStringLiteral("/song.mp3?stall_after=20000")), QStringLiteral("frozen")));
  // Play is asked for at once here, without waiting for the media to load.
  player->playWithFade();
  QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 60000);
  // A stall is reported as load error 2.
  QCOMPARE(intsOf(errors).first(), 2);
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);
  // Reported while the position stands still.
  const int reports = positions.size();
  // More reports arrive, but the last one repeats the position reached before the stall.
  QTRY_VERIFY_WITH_TIMEOUT(positions.size() > reports + 2, kFadeTimeoutMs);
  QCOMPARE(positions.last().at(0), positions.at(reports - 1).at(0));
  // A pause ends the reports.
  player->pauseWithFade();
  // The reports stop once the pause fade ends and the player is paused.
  QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::PausedState, kFadeTimeoutMs);
  waitForFadesToSettle();
}
