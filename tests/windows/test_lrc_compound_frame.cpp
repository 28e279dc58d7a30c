#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "app/application.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/lrc_compound_frame.h"

namespace {

const QColor kBase(255, 0, 0);
const QColor kPlayed(0, 0, 255);

// Two word-timed lines: " AAAA BBBB" from 1000 ms, " CCCC DDDD" from 3000 ms.
const char kWordTimed[] =
    "[ti:Song]\n[1000,2000](0,500)AAAA(500,500)BBBB\n[3000,2000](0,500)CCCC(500,500)DDDD\n";

// A frame as the window has it, coloured red (base) and blue (played), playing.
// The frame is a child of a shown host, so its resizes take effect at once and no
// window manager changes its size.
struct Frame {
  explicit Frame(int width = 700) {
    host.setGeometry(50, 50, 900, 400);
    frame = new ui::LrcCompoundFrame(tests::windowPeers(), &host);
    host.show();
    exposed = QTest::qWaitForWindowExposed(&host);
    tests::managers().skinManager->changeSkin("default", "default", QColor());
    emit tests::managers().lrcManager->setOffset(0);
    frame->setLrcLineMode(true);
    frame->setLrcTextAlignment("left", "left");
    frame->setLrcColor("ff0000", "ff0000", "0000ff", "0000ff");
    frame->resize(width, frame->height());
    emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::PlayingState);
  }
  void at(qint64 position) { emit tests::managers().mediaPlayer->mediaPositionChanged(position); }
  QImage picture() { return frame->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
  int textWidth(const QString& text) const { return QFontMetrics(frame->lyricFont()).horizontalAdvance(text); }
  QWidget host;
  ui::LrcCompoundFrame* frame;
  bool exposed = false;
};

// The leftmost and rightmost column holding a pixel near the colour (-1 when none).
QPair<int, int> columns(const QImage& image, const QRect& rows, const QColor& color) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (tests::countNear(image, QRect(x, rows.top(), 1, rows.height()), color, 60) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

}  // namespace

void WindowsTest::sungPartInPlayedColor_data() {
  QTest::addColumn<qint64>("position");
  QTest::addColumn<double>("fraction");
  QTest::newRow("quarter") << qint64(1500) << 0.25;
  QTest::newRow("half") << qint64(2000) << 0.5;
  QTest::newRow("three quarters") << qint64(2500) << 0.75;
}

// A word-timed line is drawn in the base colours with the sung part over it in the
// played colours, ending at the fraction of the line's time that has passed.
void WindowsTest::sungPartInPlayedColor() {
  QFETCH(qint64, position);
  QFETCH(double, fraction);
  emit tests::managers().lrcManager->setLyrics(QString(), kWordTimed);
  Frame f;
  QVERIFY(f.exposed);
  f.at(position);
  const int text_width = f.textWidth(" AAAA BBBB");
  QCOMPARE(f.frame->progressWidth(), int(fraction * text_width));
  const QImage image = f.picture();
  const QRect rows(0, 0, image.width(), image.height());
  const auto played = columns(image, rows, kPlayed);
  const auto base = columns(image, rows, kBase);
  const int edge = int(fraction * text_width);
  QVERIFY2(played.first >= 0 && played.second <= edge && played.second >= edge - 12,
           qPrintable(QString("played %1..%2, edge %3").arg(played.first).arg(played.second).arg(edge)));
  QVERIFY2(base.first >= edge - 1 && base.second <= text_width + 2,
           qPrintable(QString("base %1..%2, edge %3").arg(base.first).arg(base.second).arg(edge)));
}

// In two-line mode the current line and the next take the two rows, and swap rows when
// the current line changes; a line-timed current line is all in the played colours.
void WindowsTest::twoLinesAlternateRows() {
  emit tests::managers().lrcManager->setLyrics("[00:01.00]first line\n[00:03.00]second line\n[00:05.00]third line\n", QString());
  Frame f;
  QVERIFY(f.exposed);
  const int one_line = f.frame->height();
  f.frame->setLrcLineMode(false);
  QVERIFY(f.frame->height() > one_line);
  f.at(1500);
  const bool top = f.frame->isCurrentOnTop();
  QImage image = f.picture();
  const int half = image.height() / 2;
  const QRect upper(0, 0, image.width(), half);
  const QRect lower(0, half, image.width(), image.height() - half);
  const QRect current_row = top ? upper : lower;
  const QRect next_row = top ? lower : upper;
  QVERIFY(tests::countNear(image, current_row, kPlayed) > 30);
  QCOMPARE(tests::countNear(image, current_row, kBase), 0);
  QVERIFY(tests::countNear(image, next_row, kBase) > 30);
  QCOMPARE(tests::countNear(image, next_row, kPlayed), 0);
  f.at(3500);
  QCOMPARE(f.frame->isCurrentOnTop(), !top);
  image = f.picture();
  QVERIFY(tests::countNear(image, next_row, kPlayed) > 30);
  QVERIFY(tests::countNear(image, current_row, kBase) > 30);
  f.frame->setLrcLineMode(true);
  QVERIFY(f.frame->isCurrentOnTop());
}

// The page's timing offset moves the line look-up and the highlight alike: with an
// offset of 1000 ms, position 3000 is half way through the line that starts at 1000.
void WindowsTest::offsetMovesHighlightAndLineTogether() {
  emit tests::managers().lrcManager->setLyrics(QString(), kWordTimed);
  Frame f;
  QVERIFY(f.exposed);
  emit tests::managers().lrcManager->setOffset(1000);
  f.at(3000);
  QCOMPARE(tests::managers().lrcManager->currentLine().begin, qint64(1000));
  QCOMPARE(f.frame->progressWidth(), f.textWidth(" AAAA BBBB") / 2);
  emit tests::managers().lrcManager->setOffset(0);
}

// Lines that start together, the last line of a track of unknown length and lyrics
// without lines give a zero span: nothing divides by it.
void WindowsTest::zeroSpansAndEmptyLyrics() {
  Frame f;
  QVERIFY(f.exposed);
  emit tests::managers().lrcManager->setLyrics("[00:01.00]same\n[00:01.00]same too\n", QString());
  f.at(1000);
  QVERIFY(std::abs(f.frame->progressWidth()) < 100000);
  f.at(1500);
  QVERIFY(std::abs(f.frame->progressWidth()) < 100000);
  emit tests::managers().lrcManager->setLyrics(QString(), "[ti:Only title]\n");
  f.at(500);
  QCOMPARE(f.frame->progressWidth(), 0);
  emit tests::managers().lrcManager->setLrcEmpty();
  f.at(500);
  QCOMPARE(f.frame->progressWidth(), 0);
  f.picture();
}

// Growing and shrinking the widget fits the font between 20 and 96 points and tells the
// page the size the lyrics are drawn in.
void WindowsTest::fontFitsHeightWithinLimits() {
  Frame f;
  QVERIFY(f.exposed);
  QSignalSpy sizes(tests::managers().signalManager, &service::SignalManager::onLrcRequestFontSize);
  f.frame->resize(f.frame->width(), 2000);
  QCOMPARE(f.frame->lyricFont().pointSize(), 96);
  QCOMPARE(sizes.last().at(0).toInt(), 96);
  f.frame->resize(f.frame->width(), 5);
  QCOMPARE(f.frame->lyricFont().pointSize(), 20);
  QCOMPARE(sizes.last().at(0).toInt(), 20);
  QCOMPARE(f.frame->minimumFrameHeight(), QFontMetrics(QFont(f.frame->lyricFont().family(), 20)).height());
  // setLrcFont takes the size as given and fits the height; that resize is not refitted.
  f.frame->setLrcFont("40", "", "Sans Serif");
  QCOMPARE(f.frame->lyricFont().pointSize(), 40);
  QCOMPARE(f.frame->height(), QFontMetrics(QFont("Sans Serif", 40)).height());
  // A line mode change refits: two lines grow the font by one point.
  f.frame->setLrcLineMode(false);
  QCOMPARE(f.frame->lyricFont().pointSize(), 41);
  f.frame->setLrcLineMode(true);
  QCOMPARE(f.frame->lyricFont().pointSize(), 40);
}

// A line wider than the widget scrolls so that the sung point stays in the middle, and
// ends with its last character at the right edge.
void WindowsTest::scrollingLongLine() {
  const QString words = "(0,100)Longwordnumberone(100,100)longwordnumbertwo(200,100)longwordnumberthree";
  emit tests::managers().lrcManager->setLyrics(QString(), "[1000,10000]" + words + "\n[11000,1000](0,100)end\n");
  Frame f(400);
  QVERIFY(f.exposed);
  f.frame->setLrcFont("30", "", "Sans Serif");
  const int text_width = f.textWidth(tests::managers().lrcManager->lines.at(1).text);
  QVERIFY(text_width > 400);
  f.at(1000);
  QCOMPARE(f.frame->scrollOffset(), 0);
  // Half way through the line's time: the sung point is held at x 200.
  f.at(6000);
  QCOMPARE(f.frame->scrollOffset(), 200 - f.frame->progressWidth());
  f.at(10900);
  QCOMPARE(f.frame->scrollOffset(), 400 - text_width);
  // The scrolled row shows the line's end: played blue up to the right edge.
  const QImage image = f.picture();
  QVERIFY(tests::countNear(image, QRect(300, 0, 100, image.height()), kPlayed) > 10);
}

void WindowsTest::lyricPictureForThePage() {
  Frame f;
  QVERIFY(f.exposed);
  f.frame->resize(400, 80);
  QTemporaryDir dir;
  QSignalSpy result(f.frame, &ui::LrcCompoundFrame::onRenderLRCImageResult);
  f.frame->renderLRCImage("picture text", dir.filePath("lyric.png"));
  QCOMPARE(result.size(), 1);
  QCOMPARE(result.at(0), (QList<QVariant>{true, 555, 105}));
  const QImage saved(dir.filePath("lyric.png"));
  QCOMPARE(saved.size(), QSize(400, 80));
  QVERIFY(tests::countNear(saved, saved.rect(), kPlayed) > 30);
  f.frame->renderLRCImage("picture text", dir.filePath("no/such/folder/lyric.png"));
  QCOMPARE(result.at(1), (QList<QVariant>{false, 555, 105}));
}

// Chinese lyrics are drawn with the system's CJK font.
void WindowsTest::chineseLyricsAreDrawn() {
  emit tests::managers().lrcManager->setLyrics("[00:01.00]月亮代表我的心\n[00:04.00]你问我爱你有多深\n", QString());
  Frame f;
  QVERIFY(f.exposed);
  f.at(1500);
  QVERIFY(QFontMetrics(f.frame->lyricFont()).inFontUcs4(U'月'));
  const QImage image = f.picture();
  const auto played = columns(image, image.rect(), kPlayed);
  QVERIFY(played.first >= 0);
  QVERIFY(played.second - played.first > 5 * f.frame->lyricFont().pointSize());
}

// Idle, the renderer paints the page's slogan; lyrics without time tags get the notice,
// whose link (and only it) opens the detail page from the window.
void WindowsTest::sloganAndUntimedNotice() {
  tests::managers().lrcManager->slogan = QStringLiteral("Tune Garden slogan");
  {
    Frame f;
    emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::StoppedState);
    QVERIFY(f.frame->isIdle());
    const QImage image = f.picture();
    const auto played = columns(image, image.rect(), kPlayed);
    QVERIFY(played.first >= 0);
    QVERIFY(played.second - played.first > f.textWidth("Tune Garden slogan") / 2);
  }
  emit tests::managers().lrcManager->setLyrics("just words\nno time tags here\n", QString());
  QVERIFY(tests::managers().lrcManager->isUntimed());
  ui::DesktopLyrics window(tests::windowPeers());
  window.resize(900, window.height());
  window.setLyricsVisible(true);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::PlayingState);
  window.grab();  // paints the notice, which places the link
  ui::LrcCompoundFrame* frame = window.lrcFrame();
  const QFontMetrics metrics(frame->lyricFont());
  const int notice = metrics.horizontalAdvance(QObject::tr("This Lyrics does not support scrolling , "));
  const QPoint on_link = frame->pos() + QPoint(notice + 10, 10);
  const QPoint on_text = frame->pos() + QPoint(10, 10);
  QVERIFY(frame->isOnLink(on_link));
  QVERIFY(!frame->isOnLink(on_text));
  QSignalSpy detail(tests::managers().signalManager, &service::SignalManager::onRequestShowDetail);
  QTest::mousePress(&window, Qt::LeftButton, {}, on_link);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, on_link);
  QCOMPARE(detail.size(), 1);
  // Timed lyrics have no link, even where it was.
  emit tests::managers().lrcManager->setLyrics("[00:01.00]timed\n", QString());
  QVERIFY(!frame->isOnLink(on_link));
  emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::StoppedState);
  tests::managers().lrcManager->slogan.clear();
}
