/*
 * Prepares the state that all MetadataTest slots share. It wires up the media metadata manager and
 * checks that it runs on the background thread. It then makes three-second mp3, flac and mp4 tones
 * and an 8×8 PNG cover, and keeps the cover's bytes so the md5 checks after a write can compare
 * against them.
 */
#include "tests/metadata/metadata_test.h"

void MetadataTest::initTestCase() {
  QVERIFY(dir_.isValid());
  wired_ = new tests::WiredManagers({ManagerId::mediaMetadata});
  QCOMPARE(metadata()->thread(), wired_->threadManager->backgroundThread);
  QCOMPARE(metadata()->objectName(), QStringLiteral("media_metadata"));

  tone_mp3_ = dir_.filePath(QStringLiteral("tone.mp3"));
  tone_flac_ = dir_.filePath(QStringLiteral("tone.flac"));
  tone_mp4_ = dir_.filePath(QStringLiteral("tone.mp4"));
  QVERIFY(makeTone(tone_mp3_, 3));
  QVERIFY(makeTone(tone_flac_, 3));
  QVERIFY(makeTone(tone_mp4_, 3));

  cover_ = dir_.filePath(QStringLiteral("cover.png"));
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QVERIFY(image.save(cover_, "PNG"));
  QFile cover_file(cover_);
  QVERIFY(cover_file.open(QIODevice::ReadOnly));
  cover_bytes_ = cover_file.readAll();
}

void MetadataTest::cleanupTestCase() {
  // Deleting the wired managers stops them before the temporary directory and its files go away.
  delete wired_;
  wired_ = nullptr;
}

TG_TEST_MAIN_APP(MetadataTest)
