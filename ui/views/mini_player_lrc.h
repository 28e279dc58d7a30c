#pragma once

#include <QFrame>

#include "ui/views/native_window_peers.h"

namespace ui {

class LrcPlainFrame;

// The mini player's lyric page: the one-line lyric with a small margin.
class MiniPlayerLrc : public QFrame {
  Q_OBJECT

 public:
  explicit MiniPlayerLrc(const NativeWindowPeers& peers, QWidget* parent = nullptr);

  LrcPlainFrame* lineFrame() const { return frame_; }

 signals:
  void mouseEntered();

 protected:
  void enterEvent(QEvent* event) override;

 private:
  LrcPlainFrame* frame_;
};

}  // namespace ui
