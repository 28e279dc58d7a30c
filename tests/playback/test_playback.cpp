/*
 * Builds the playback suite's shared fixtures once: generated audio files and a patterned blob in
 * a temporary root that an HTTP test server serves, a scheme handler on the default web profile,
 * and wired managers whose media player the tests drive. waitForFadesToSettle returns that player
 * to idle between tests.
 */
#include "tests/playback/playback_test.h"

namespace playback_test {

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace playback_test

void PlaybackTest::initTestCase() {
  // Fails if the static initializer above did not run, which would leave the scheme unregistered
  // for the handler installed next.
  QVERIFY(g_scheme_registered);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  QVERIFY(root_.isValid());
  mp3_ = root_.filePath(QStringLiteral("song.mp3"));
  flac_ = root_.filePath(QStringLiteral("song.flac"));
  QVERIFY(runShell(QStringLiteral("sox -n -r 44100 -c 2 -t wav - synth 6 sine 440 | lame --quiet -b 128 - '%1'").arg(mp3_)));
  QVERIFY(runShell(QStringLiteral("sox -n -r 44100 -c 2 '%1' synth 8 sine 660").arg(flac_)));
  for (int i = 0; i < 200000; ++i) {
    // Byte i is (i * 7) % 251, a pattern with period 251, so a shifted or truncated copy of the
    // 200000-byte blob does not compare equal; e.g. i = 36 gives 252 % 251 = 1.
    blob_.append(static_cast<char>((i * 7) % 251));
  }
  QVERIFY(writeFile(root_.filePath(QStringLiteral("blob.bin")), blob_));
  QVERIFY(server_.start(root_.path()));

  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::storageManager, ManagerId::lrcManager});
  wired_->mediaPlayer->setVolume(100);
}

void PlaybackTest::cleanupTestCase() {
  delete wired_;
  wired_ = nullptr;
}

// Each player test leaves the player idle: no fade running, volume back at 100.
void PlaybackTest::waitForFadesToSettle() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  // The spy is attached before stopWithFade so the fade's first volume change is not missed.
  QSignalSpy volumes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->stopWithFade();
  QTRY_VERIFY_WITH_TIMEOUT(intsOf(volumes).size() >= 2, kFadeTimeoutMs);
  player->setVolume(100);
}

TG_TEST_MAIN_APP(PlaybackTest)
