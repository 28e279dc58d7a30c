#pragma once

#include <QFont>
#include <QLabel>
#include <QSize>

#include "service/lrc_element.h"
#include "ui/views/native_window_peers.h"

namespace ui {

// The mini player's one-line lyric: the current line centred, or scrolled so that the
// sung point stays in the middle when it is wider than the frame.
class LrcPlainFrame : public QLabel {
  Q_OBJECT

 public:
  explicit LrcPlainFrame(const NativeWindowPeers& peers, QWidget* parent = nullptr);

  int xOffset() const { return x_offset_; }
  bool isScrolling() const { return scrolling_; }
  const service::LrcElement& line() const { return line_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void handleMediaPositionChanged(qlonglong position);

 private:
  NativeWindowPeers peers_;
  QFont font_;
  service::LrcElement line_;
  int x_offset_ = 0;
  bool scrolling_ = false;
  QSize size_;
};

}  // namespace ui
