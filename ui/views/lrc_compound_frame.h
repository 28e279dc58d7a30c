#pragma once

#include <QColor>
#include <QFont>
#include <QMediaPlayer>
#include <QPainterPath>
#include <QRect>
#include <QWidget>

#include "service/lrc_element.h"
#include "ui/views/native_window_peers.h"

class QPainter;

namespace ui {

// Paints the karaoke lyrics of the desktop lyrics window: one or two rows of outlined
// gradient text, the sung part of a word-timed line overlaid in the played colours, a
// current line that scrolls when wider than the widget, the slogan while idle and the
// notice for lyrics without time tags. Looks the line up on every position report of
// the player, which keeps the lyrics manager's current line up to date for the other
// windows. Fits its font to its height.
class LrcCompoundFrame : public QWidget {
  Q_OBJECT

 public:
  explicit LrcCompoundFrame(const NativeWindowPeers& peers, QWidget* parent = nullptr);

  // Whether a point of the parent lies on the "View all Lyrics" link.
  bool isOnLink(const QPoint& point) const;
  // The global rectangle of the text painted now.
  QRect textBounds() const;
  int minimumFrameHeight() const;
  int maximumFrameHeight() const;

  // Read by tests and the window.
  const QFont& lyricFont() const { return font_; }
  bool isSingleLine() const { return singleLine_; }
  bool isCurrentOnTop() const { return currentOnTop_; }
  int progressWidth() const { return progressWidth_; }
  int scrollOffset() const { return scrollOffset_; }
  bool isIdle() const { return idle_; }

 public slots:
  void setLrcColor(const QString& base_color1, const QString& base_color2, const QString& played_color1,
                   const QString& played_color2);
  void setLrcFont(const QString& font_size, const QString& unused, const QString& font_family);
  void setLrcLineMode(bool is_single_line);
  void setLrcTextAlignment(const QString& primary_alignment, const QString& secondary_alignment);
  void renderLRCImage(const QString& text, const QString& filepath);

 signals:
  void lrcFontSizeChanged();
  void onRenderLRCImageResult(bool ok, int width, int height);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void handleMediaPositionChanged(qlonglong position);
  void handleMediaPlayerStateChanged(QMediaPlayer::State state);
  void handleElementUpdate(qlonglong position);

 private:
  int lineHeight() const;
  int heightForPointSize(int point_size) const;
  void fitHeight();
  int textWidth(const QString& text) const;
  int textX(bool primary, const QString& text) const;
  double progress(qlonglong position) const;
  void updateProgressWidth(qlonglong position);
  void updateScroll();
  QBrush gradientBrush(bool played) const;
  QPainterPath outlineStroke(const QPainterPath& path) const;
  // The picture of one row's whole text (wider than the widget while scrolling); the
  // current and the next line are kept in the pixmap cache until something changes.
  QPixmap rowCanvas(bool primary, const QString& text, bool word_timed, bool use_cache, int* text_x);
  // Draws one row into target: the row's canvas cut at the scroll offset and, for a
  // word-timed current line, the sung part over it.
  void drawRow(QPainter& painter, const QRect& target, bool primary, const QString& text, bool word_timed,
               bool use_cache);
  void paintSlogan(QPainter& painter);
  void paintUntimedNotice(QPainter& painter);
  bool isTimed() const;

  NativeWindowPeers peers_;
  service::LrcElement currentElement_;
  service::LrcElement nextElement_;
  QRect linkRect_;
  QPainterPath primaryPath_;
  // The current line's text in the played colours, made with its row picture, so that a
  // report only copies the sung part instead of filling the text outline again.
  QPixmap playedCanvas_;
  QFont font_;
  QColor baseColor1_;
  QColor baseColor2_;
  QColor playedColor1_;
  QColor playedColor2_;
  int primaryAlignment_;
  int secondaryAlignment_;
  bool currentOnTop_ = true;
  bool dirty_ = true;
  bool skipNextResize_ = false;
  bool singleLine_ = true;
  bool scrolling_ = false;
  bool idle_ = true;
  int progressWidth_ = 0;
  int scrollOffset_ = 0;
};

}  // namespace ui
