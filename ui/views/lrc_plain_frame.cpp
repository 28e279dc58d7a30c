/*
 * Keeps the mini player's one-line lyric in step with playback. Each media position report takes
 * the current line from the lyrics manager and works out how long the line lasts. When the text is
 * wider than the frame, it also works out an offset that scrolls it. paintEvent draws the stored
 * line at that offset or centred, and resizeEvent records the width that the next report measures
 * against.
 */
#include "ui/views/lrc_plain_frame.h"

#include <QFontMetrics>
#include <algorithm>
#include <QPainter>
#include <QResizeEvent>

#include "base/required_peer.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/skin_manager.h"

namespace ui {

LrcPlainFrame::LrcPlainFrame(const NativeWindowPeers& peers, QWidget* parent)
    : QLabel(parent), peers_(peers), font_(QStringLiteral("Sans"), 10), size_(-1, -1) {
  base::HasPeer(peers_.lrcManager, "LrcPlainFrame", "lyrics manager");
  base::HasPeer(peers_.skinManager, "LrcPlainFrame", "skin manager");
  if (base::HasPeer(peers_.mediaPlayer, "LrcPlainFrame", "media player")) {
    connect(peers_.mediaPlayer, &service::MediaPlayer::mediaPositionChanged, this,
            &LrcPlainFrame::handleMediaPositionChanged);
  }
}

void LrcPlainFrame::handleMediaPositionChanged(qlonglong position) {
  service::LrcManager* lyrics = peers_.lrcManager;
  if (!lyrics) {
    return;
  }
  // What is painted: repainted only when it changes, not on every report.
  const QString old_text = line_.text;
  const int old_offset = x_offset_;
  const bool old_scrolling = scrolling_;
  auto repaintIfChanged = [&]() {
    if (line_.text != old_text || x_offset_ != old_offset || scrolling_ != old_scrolling) {
      update();
    }
  };
  // With neither word nor line timing, the placeholder line is shown still and centred.
  if (!lyrics->isWordTimed() && !lyrics->isLineTimed()) {
    line_ = lyrics->placeholderLine();
    scrolling_ = false;
    x_offset_ = 0;
    repaintIfChanged();
    return;
  }
  line_ = lyrics->currentLine();
  const service::LrcElement next = lyrics->nextLine();
  // The line's length in time is its own word timing if it has one, else the gap to the next
  // line's start, else what remains of the whole track.
  qint64 span;
  if (line_.wordsDuration > 0) {
    span = line_.wordsDuration;
  } else if (next.begin > 0) {
    span = next.begin - line_.begin;
  } else {
    span = (peers_.mediaPlayer ? peers_.mediaPlayer->duration() : 0) - line_.begin;
  }
  const int text_width = QFontMetrics(font_).horizontalAdvance(line_.text);
  const int w = size_.width();
  if (text_width <= w || w < 0) {
    scrolling_ = false;
    x_offset_ = 0;
  } else {
    scrolling_ = true;
    // A span of 0 counts as a line fully sung rather than a division by zero. The
    // position is taken with the lyrics' timing offset, as the line look-up is.
    const double elapsed = static_cast<double>(position - lyrics->playerOffset - line_.begin);
    const double fraction = span == 0 ? 1.0 : elapsed / static_cast<double>(span);
    const double sung = std::max(-1e9, std::min(1e9, text_width * fraction));
    const int done = static_cast<int>(sung);
    const int half = static_cast<int>(w * 0.5);
    // Three cases keep the sung point mid-frame. For a 200-pixel frame and 500-pixel text, half is
    // 100. At 10% done is 50 and the start stays at 0. At 50% done is 250, and the offset 100 -
    // 250 = -150 puts the sung point at x 100. At 90% only 50 pixels remain, so the offset 200 -
    // 500 = -300 pins the text's end to the right edge.
    if (text_width - done < half) {
      x_offset_ = w - text_width;
    } else if (done <= half) {
      x_offset_ = 0;
    } else {
      x_offset_ = half - done;
    }
  }
  repaintIfChanged();
}

void LrcPlainFrame::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event);
  QPainter painter(this);
  painter.setFont(font_);
  painter.setPen(peers_.skinManager ? peers_.skinManager->slideTextColor : QColor());
  const QFontMetrics metrics(font_);
  const int x = scrolling_ ? x_offset_ : (width() - metrics.horizontalAdvance(line_.text)) / 2;
  // This baseline centres the text vertically: a height of 20 and an ascent of 12 give y 16.
  const int y = (metrics.ascent() + height()) / 2;
  painter.drawText(x, y, line_.text);
}

void LrcPlainFrame::resizeEvent(QResizeEvent* event) {
  size_ = event->size();
  QLabel::resizeEvent(event);
}

}  // namespace ui
