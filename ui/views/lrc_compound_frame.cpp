/*
 * Paints timed lyrics as one or two rows of outlined gradient text and keeps them in step with the
 * media player. Each position report looks up the current and next lines, recomputes the sung
 * width and the scroll offset, and repaints either the whole widget or only the newly sung strip.
 * Row pictures live in QPixmapCache under two fixed keys and are rebuilt while dirty_ is set by a
 * change of colour, font, alignment, line mode, text or size; paintEvent clears it. A resize steps
 * the point size to fit the height, and a font change resizes the widget to fit the font.
 */
#include "ui/views/lrc_compound_frame.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmapCache>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "base/required_peer.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/track_info.h"

namespace ui {

namespace {

// Bounds that resizeEvent steps within, and that give the heights from minimumFrameHeight and
// maximumFrameHeight.
constexpr int kMinFontSize = 20;
constexpr int kMaxFontSize = 96;
// With fixed keys the cache holds one current-row and one next-row picture at a time, shared by
// every instance of this class.
const char kPrimaryCacheKey[] = "primary_cache_pixmap";
const char kSecondaryCacheKey[] = "secondary_cache_pixmap";
// The part of a lyric picture the page shows.
constexpr int kImageWidth = 555;
constexpr int kImageHeight = 105;

QString untimedText() {
  return QObject::tr("This Lyrics does not support scrolling , ");
}

QString linkText() {
  return QObject::tr("View all Lyrics");
}

}  // namespace

LrcCompoundFrame::LrcCompoundFrame(const NativeWindowPeers& peers, QWidget* parent)
    : QWidget(parent),
      peers_(peers),
      font_(QStringLiteral("Sans Serif"), 32),
      baseColor1_(Qt::black),
      baseColor2_(Qt::black),
      playedColor1_(Qt::black),
      playedColor2_(Qt::black),
      primaryAlignment_(Qt::AlignLeft),
      secondaryAlignment_(Qt::AlignLeft) {
  base::HasPeer(peers_.lrcManager, "LrcCompoundFrame", "lyrics manager");
  base::HasPeer(peers_.skinManager, "LrcCompoundFrame", "skin manager");
  base::HasPeer(peers_.signalManager, "LrcCompoundFrame", "signal hub");
  // Position and state reports are connected only when a media player exists; without them idle_
  // stays true and only the slogan is painted.
  if (base::HasPeer(peers_.mediaPlayer, "LrcCompoundFrame", "media player")) {
    connect(peers_.mediaPlayer, &service::MediaPlayer::mediaPositionChanged, this,
            &LrcCompoundFrame::handleMediaPositionChanged);
    connect(peers_.mediaPlayer, &QMediaPlayer::stateChanged, this, &LrcCompoundFrame::handleMediaPlayerStateChanged);
  }
}

void LrcCompoundFrame::setLrcColor(const QString& base_color1, const QString& base_color2,
                                   const QString& played_color1, const QString& played_color2) {
  // Colours come as hex digits without the '#', so "ff8000" becomes "#ff8000"; a name Qt cannot
  // parse leaves the colour invalid.
  baseColor1_.setNamedColor(QLatin1Char('#') + base_color1);
  baseColor2_.setNamedColor(QLatin1Char('#') + base_color2);
  playedColor1_.setNamedColor(QLatin1Char('#') + played_color1);
  playedColor2_.setNamedColor(QLatin1Char('#') + played_color2);
  dirty_ = true;
  update();
}

void LrcCompoundFrame::setLrcFont(const QString& font_size, const QString& unused, const QString& font_family) {
  Q_UNUSED(unused);
  // Zero, negative or non-numeric text keeps the current point size, while the family still
  // changes.
  const int size = font_size.toInt(nullptr, 10);
  if (size > 0) {
    font_.setPointSize(size);
  }
  font_.setFamily(font_family);
  // fitHeight's resize would otherwise let resizeEvent step the point size away from the one just
  // set.
  skipNextResize_ = true;
  fitHeight();
  dirty_ = true;
  update();
}

void LrcCompoundFrame::setLrcLineMode(bool is_single_line) {
  singleLine_ = is_single_line;
  if (singleLine_) {
    // Resetting the flag means a later switch to two lines starts with the current line on top.
    currentOnTop_ = true;
  }
  fitHeight();
  dirty_ = true;
  update();
}

void LrcCompoundFrame::setLrcTextAlignment(const QString& primary_alignment, const QString& secondary_alignment) {
  auto parse = [](const QString& text, int* alignment) {
    // Any other text leaves that alignment as it was.
    if (text == QLatin1String("left")) {
      *alignment = Qt::AlignLeft;
    } else if (text == QLatin1String("center")) {
      *alignment = Qt::AlignCenter;
    } else if (text == QLatin1String("right")) {
      *alignment = Qt::AlignRight;
    }
  };
  parse(primary_alignment, &primaryAlignment_);
  parse(secondary_alignment, &secondaryAlignment_);
  dirty_ = true;
  update();
}

bool LrcCompoundFrame::isTimed() const {
  return peers_.lrcManager && (peers_.lrcManager->isLineTimed() || peers_.lrcManager->isWordTimed());
}

int LrcCompoundFrame::lineHeight() const {
  // In two-line mode each row gets half the height: 90 pixels give rows of 45, and an odd height
  // leaves its last pixel row unused.
  return singleLine_ ? height() : height() / 2;
}

int LrcCompoundFrame::heightForPointSize(int point_size) const {
  QFont font(font_.family(), point_size);
  const int h = QFontMetrics(font).height();
  // Two-line mode needs room for two font heights.
  return singleLine_ ? h : 2 * h;
}

int LrcCompoundFrame::minimumFrameHeight() const {
  return heightForPointSize(kMinFontSize);
}

int LrcCompoundFrame::maximumFrameHeight() const {
  return heightForPointSize(kMaxFontSize);
}

void LrcCompoundFrame::fitHeight() {
  // The width stays; the height becomes what the current point size needs for the current line
  // mode.
  resize(width(), heightForPointSize(font_.pointSize()));
  emit lrcFontSizeChanged();
}

int LrcCompoundFrame::textWidth(const QString& text) const {
  return QFontMetrics(font_).horizontalAdvance(text);
}

int LrcCompoundFrame::textX(bool primary, const QString& text) const {
  // A scrolling current line is painted from x 0 on its wider canvas, and drawRow shifts it by the
  // scroll offset instead.
  if (primary && scrolling_) {
    return 0;
  }
  const int w = width() - textWidth(text);
  int alignment;
  if (primary) {
    // Whichever row is on top uses the primary alignment and the bottom row the secondary one; a
    // single row always uses the primary one.
    alignment = (currentOnTop_ || singleLine_) ? primaryAlignment_ : secondaryAlignment_;
  } else if (singleLine_) {
    alignment = primaryAlignment_;
  } else {
    alignment = currentOnTop_ ? secondaryAlignment_ : primaryAlignment_;
  }
  if (alignment == Qt::AlignRight) {
    // Example: width 400 and text width 300 give x 100 for right, 50 for center and 0 for left;
    // text wider than the widget gives a negative x.
    return w;
  }
  if (alignment == Qt::AlignCenter) {
    return w / 2;
  }
  return 0;
}

void LrcCompoundFrame::handleMediaPositionChanged(qlonglong position) {
  // The old values let the method decide between a full repaint, a strip repaint or none.
  const int old_progress = progressWidth_;
  const int old_offset = scrollOffset_;
  const bool old_scrolling = scrolling_;
  handleElementUpdate(position);
  updateProgressWidth(position);
  updateScroll();
  // Repaint what changed: everything when a row or the scroll moved, else only the strip
  // of a word-timed line that was sung since the last report.
  if (dirty_ || scrolling_ != old_scrolling || scrollOffset_ != old_offset) {
    update();
    return;
  }
  const bool word_timed = peers_.lrcManager && peers_.lrcManager->isWordTimed();
  if (idle_ || !word_timed || progressWidth_ == old_progress) {
    return;
  }
  // Example: text starting at x 40 whose progress moves from 100 to 112 repaints columns 138 to
  // 154, two pixels of margin on each side. A negative x is clamped to 0.
  const int x = std::max(textX(true, currentElement_.text), 0);
  const int left = std::min(old_progress, progressWidth_) + x - 2;
  const int right = std::max(old_progress, progressWidth_) + x + 2;
  // The current line's row is at the top unless the two-line layout has it at the bottom.
  const int y = (singleLine_ || currentOnTop_) ? 0 : lineHeight();
  update(QRect(left, y, right - left, lineHeight()).intersected(rect()));
}

void LrcCompoundFrame::handleMediaPlayerStateChanged(QMediaPlayer::State state) {
  dirty_ = true;
  if (state == QMediaPlayer::PlayingState) {
    idle_ = false;
    update();
  } else if (state == QMediaPlayer::StoppedState) {
    // Stopping only turns the frame idle when the track info's play id is empty; otherwise the
    // last lyrics stay on screen.
    if (peers_.mediaPlayer && peers_.mediaPlayer->trackInfo()->playId.isEmpty()) {
      idle_ = true;
      update();
    }
  }
}

void LrcCompoundFrame::handleElementUpdate(qlonglong position) {
  if (!peers_.lrcManager) {
    return;
  }
  service::LrcManager* lyrics = peers_.lrcManager;
  // Lyrics without timed lines show the manager's placeholder line whatever the position.
  const service::LrcElement cur = lyrics->hasNoTimedLines() ? lyrics->placeholderLine() : lyrics->lineAt(position);
  const service::LrcElement next = lyrics->nextLine();
  if (cur.begin != currentElement_.begin) {
    // A new line has begun: the rows swap, so the line shown before as next becomes current in the
    // same row.
    currentOnTop_ = !currentOnTop_;
  }
  // Row pictures are rebuilt only when either line's text changes.
  if (cur.text != currentElement_.text || next.text != nextElement_.text) {
    dirty_ = true;
  }
  currentElement_ = cur;
  nextElement_ = next;
}

// The fraction of the current line already sung. The position is taken with the same
// offset the line look-up uses, so the highlight and the line stay in step.
double LrcCompoundFrame::progress(qlonglong position) const {
  if (!isTimed()) {
    return 0;
  }
  const double key = static_cast<double>(position - peers_.lrcManager->playerOffset);
  const double begin = static_cast<double>(currentElement_.begin);
  // Word-timed lines carry their own sung duration: begin 10000, duration 4000 and key 11000 give
  // 0.25.
  if (currentElement_.wordsDuration > 0) {
    return (key - begin) / static_cast<double>(currentElement_.wordsDuration);
  }
  double end = static_cast<double>(nextElement_.begin);
  // With no next line (begin 0 or less), the line is taken to last until the track's duration.
  if (end <= 0) {
    end = peers_.mediaPlayer ? static_cast<double>(peers_.mediaPlayer->duration()) : 0.0;
  }
  // A line of zero length would divide by zero. The fraction is not clamped, so it can be negative
  // before the line or above 1 after it.
  if (end == begin) {
    return 0;
  }
  return (key - begin) / (end - begin);
}

void LrcCompoundFrame::updateProgressWidth(qlonglong position) {
  const double width = progress(position) * textWidth(currentElement_.text);
  // Far outside any row: keep the number an int can hold.
  progressWidth_ = static_cast<int>(std::trunc(std::max(-1e9, std::min(1e9, width))));
}

void LrcCompoundFrame::updateScroll() {
  const int w = width();
  const int t = textWidth(currentElement_.text);
  // Only timed lines wider than the widget scroll.
  if (isTimed() && w >= 0 && t > w) {
    scrolling_ = true;
    // The sung point is held at mid-widget until an end of the text is reached. With width 400 and
    // text 1000, progress 150 gives offset 0, 500 gives -300, and 900 pins the end with -600.
    const int half = static_cast<int>(std::trunc(w * 0.5));
    if (half > t - progressWidth_) {
      scrollOffset_ = w - t;
    } else if (half >= progressWidth_) {
      scrollOffset_ = 0;
    } else {
      scrollOffset_ = half - progressWidth_;
    }
  } else {
    scrolling_ = false;
    scrollOffset_ = 0;
  }
}

QBrush LrcCompoundFrame::gradientBrush(bool played) const {
  // The gradient runs over the ascent from the top of each row canvas, so the colour change sits
  // at the same height on every row.
  QLinearGradient gradient(0, 0, 0, QFontMetrics(font_).ascent());
  gradient.setColorAt(0.2, played ? playedColor1_ : baseColor1_);
  gradient.setColorAt(0.7, played ? playedColor2_ : baseColor2_);
  return QBrush(gradient);
}

QPainterPath LrcCompoundFrame::outlineStroke(const QPainterPath& path) const {
  QPainterPathStroker stroker;
  // The outline is one pixel wide below point size 59 and two pixels from there up.
  stroker.setWidth(font_.pointSize() < 59 ? 1 : 2);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(path);
}

QPixmap LrcCompoundFrame::rowCanvas(bool primary, const QString& text, bool word_timed, bool use_cache,
                                    int* text_x) {
  const int x = textX(primary, text);
  *text_x = x;
  const QString key = QLatin1String(primary ? kPrimaryCacheKey : kSecondaryCacheKey);
  QPixmap canvas;
  // The cache is used only while nothing has marked the pictures stale; paintEvent clears dirty_
  // after both rows are drawn.
  if (use_cache && !dirty_ && QPixmapCache::find(key, &canvas)) {
    return canvas;
  }
  // While scrolling, the canvas is as wide as the text, so drawRow can cut any window out of it.
  const int w = scrolling_ ? std::max(width(), textWidth(text)) : width();
  // A minimum of 1 keeps the pixmap valid for an empty text or a zero-height widget.
  canvas = QPixmap(std::max(w, 1), std::max(lineHeight(), 1));
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addText(x, QFontMetrics(font_).ascent(), font_, text);
  // A word-timed current line gets the base colours, with the played part laid over it later. A
  // line-timed current line is painted wholly in the played colours, and the next line in the base
  // colours.
  painter.fillPath(path, gradientBrush(primary && !word_timed));
  const QColor shadow = peers_.skinManager ? peers_.skinManager->lrcShadowColor : QColor();
  // The outline is filled after the text, so it covers the glyph edges in the skin's shadow
  // colour.
  painter.fillPath(outlineStroke(path), QBrush(shadow));
  painter.end();
  if (use_cache) {
    // Only a cached primary canvas refreshes primaryPath_ and playedCanvas_, so both match the
    // primary picture last cached.
    if (primary) {
      primaryPath_ = path;
      playedCanvas_ = QPixmap(canvas.size());
      playedCanvas_.fill(Qt::transparent);
      QPainter played(&playedCanvas_);
      played.setRenderHint(QPainter::Antialiasing);
      played.fillPath(path, gradientBrush(true));
    }
    QPixmapCache::insert(key, canvas);
  }
  return canvas;
}

void LrcCompoundFrame::drawRow(QPainter& painter, const QRect& target, bool primary, const QString& text,
                               bool word_timed, bool use_cache) {
  int x = 0;
  const QPixmap canvas = rowCanvas(primary, text, word_timed, use_cache, &x);
  // The canvas is read from -scrollOffset_: an offset of -300 shows canvas columns 300 onward.
  const int shift = primary ? -scrollOffset_ : 0;
  painter.save();
  painter.setClipRect(target);
  painter.drawPixmap(target.topLeft(), canvas, QRect(shift, 0, target.width(), target.height()));
  if (primary && word_timed) {
    // The sung part: the current line's text again in the played colours, cut at the
    // progress point (canvas coordinates).
    const int sung = std::min(progressWidth_ + std::max(x, 0), playedCanvas_.width());
    if (use_cache && !playedCanvas_.isNull()) {
      // Nothing is drawn while the sung part still lies left of the visible window.
      if (sung > shift) {
        painter.drawPixmap(target.topLeft(), playedCanvas_,
                           QRect(shift, 0, std::min(sung - shift, target.width()), target.height()));
      }
    } else {
      // Without a played canvas, the text outline is filled again, clipped to the sung width.
      painter.translate(target.x() - shift, target.y());
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setClipRect(QRect(0, 0, progressWidth_ + std::max(x, 0), lineHeight()), Qt::IntersectClip);
      painter.fillPath(primaryPath_, gradientBrush(true));
    }
  }
  painter.restore();
}

void LrcCompoundFrame::paintSlogan(QPainter& painter) {
  const QString slogan = peers_.lrcManager ? peers_.lrcManager->slogan : QString();
  QPainterPath path;
  // The baseline sits five pixels above the first row's bottom, and the slogan is filled in the
  // played colours.
  path.addText(textX(true, slogan), lineHeight() - 5, font_, slogan);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, gradientBrush(true));
}

void LrcCompoundFrame::paintUntimedNotice(QPainter& painter) {
  const QString t1 = untimedText();
  const QString t2 = linkText();
  QFont underlined = font_;
  underlined.setUnderline(true);
  const QFontMetrics metrics(underlined);
  const int w1 = metrics.horizontalAdvance(t1);
  QPainterPath path;
  path.addText(0, lineHeight() - 10, font_, t1);
  path.addText(w1, lineHeight() - 10, underlined, t2);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, gradientBrush(true));
  // The link rectangle is in widget coordinates and is refreshed on each paint, so isOnLink sees
  // the layout last drawn.
  linkRect_ = QRect(QPoint(w1, 0), QPoint(w1 + metrics.horizontalAdvance(t2) - 1, metrics.height() - 1));
}

void LrcCompoundFrame::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event);
  QPainter painter(this);
  // Idle takes precedence over untimed lyrics, which take precedence over the normal rows. These
  // early returns leave dirty_ set, so the next row paint rebuilds both pictures.
  if (idle_) {
    paintSlogan(painter);
    return;
  }
  if (peers_.lrcManager && peers_.lrcManager->isUntimed()) {
    paintUntimedNotice(painter);
    return;
  }
  const int h = lineHeight();
  const int w = width();
  const bool word_timed = peers_.lrcManager && peers_.lrcManager->isWordTimed();
  const int y1 = (singleLine_ || currentOnTop_) ? 0 : h;
  drawRow(painter, QRect(0, y1, w, h), true, currentElement_.text, word_timed, true);
  if (!singleLine_) {
    const int y2 = currentOnTop_ ? h : 0;
    drawRow(painter, QRect(0, y2, w, h), false, nextElement_.text, false, true);
  }
  // Cleared only after both rows are drawn, so both cache keys hold fresh pictures.
  dirty_ = false;
}

void LrcCompoundFrame::resizeEvent(QResizeEvent* event) {
  // Any size change makes the row pictures stale, even when the font is kept.
  dirty_ = true;
  if (skipNextResize_) {
    skipNextResize_ = false;
    return;
  }
  const int new_height = event->size().height();
  const int old_height = event->oldSize().height();
  if (new_height == old_height) {
    return;
  }
  // On growth the point size is raised one step at a time and stops at the first size whose rows
  // are at least the new height, or at kMaxFontSize. On shrinking it is lowered until the rows
  // fit, or until kMinFontSize.
  if (new_height > old_height) {
    int c = font_.pointSize();
    do {
      c = font_.pointSize() + 1;
      if (c > kMaxFontSize) break;
      font_.setPointSize(c);
    } while (heightForPointSize(c) < new_height);
  } else {
    int c = font_.pointSize();
    do {
      c = font_.pointSize() - 1;
      if (c < kMinFontSize) break;
      font_.setPointSize(c);
    } while (new_height < heightForPointSize(c));
  }
  // The page is told the size the lyrics are painted in, which stays within the limits.
  if (peers_.signalManager) {
    emit peers_.signalManager->onLrcRequestFontSize(font_.pointSize());
  }
  QWidget::resizeEvent(event);
}

bool LrcCompoundFrame::isOnLink(const QPoint& point) const {
  if (pos() == QPoint(0, 0) || !peers_.lrcManager || !peers_.lrcManager->isUntimed()) {
    return false;
  }
  // The link rectangle is moved by the widget's position so it can be compared with a point of the
  // parent.
  return linkRect_.translated(pos()).contains(point);
}

QRect LrcCompoundFrame::textBounds() const {
  QPoint from;
  QPoint to;
  if (peers_.lrcManager && peers_.lrcManager->isUntimed()) {
    from = QPoint(0, 0);
    to = QPoint(textWidth(untimedText() + linkText()), lineHeight());
  } else if (idle_) {
    const QString slogan = peers_.lrcManager ? peers_.lrcManager->slogan : QString();
    const int x = textX(true, slogan);
    from = QPoint(x, 0);
    to = QPoint(x + textWidth(slogan), lineHeight());
  } else {
    const int b = textX(true, currentElement_.text);
    // A scrolling current line is bounded by the widget width, since it is drawn from x 0 and
    // clipped.
    const int d = scrolling_ ? width() : textWidth(currentElement_.text);
    const int c = textX(false, nextElement_.text);
    const int e = textWidth(nextElement_.text);
    from = QPoint(std::min(c, b), 0);
    to = QPoint(std::max(b + d, c + e), height());
  }
  return QRect(mapToGlobal(from), mapToGlobal(to));
}

void LrcCompoundFrame::renderLRCImage(const QString& text, const QString& filepath) {
  QPixmap canvas(size());
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const int h = lineHeight();
    const int w = width();
    const int y1 = (singleLine_ || currentOnTop_) ? 0 : h;
    // Both rows show the same text, the first in played colours and the second in base colours.
    // With use_cache false, neither the cache, the played canvas nor dirty_ is touched, so the
    // live display is unaffected.
    drawRow(painter, QRect(0, y1, w, h), true, text, false, false);
    if (!singleLine_) {
      const int y2 = currentOnTop_ ? h : 0;
      drawRow(painter, QRect(0, y2, w, h), false, text, false, false);
    }
  }
  // Only the top-left 555 by 105 region is saved, cut to the canvas. The reported size stays the
  // constant one even when the widget is smaller.
  const QPixmap part = canvas.copy(QRect(0, 0, kImageWidth, kImageHeight).intersected(canvas.rect()));
  const bool ok = part.save(filepath);
  emit onRenderLRCImageResult(ok, kImageWidth, kImageHeight);
}

}  // namespace ui
