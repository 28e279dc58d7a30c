/*
 * Wraps the one-line lyric frame in a layout with no margins or spacing, insets it 5 px left and 2
 * px right over a translucent background, and emits mouseEntered before the normal enter handling.
 */
#include "ui/views/mini_player_lrc.h"

#include <QVBoxLayout>

#include "ui/views/lrc_plain_frame.h"

namespace ui {

MiniPlayerLrc::MiniPlayerLrc(const NativeWindowPeers& peers, QWidget* parent) : QFrame(parent) {
  frame_ = new LrcPlainFrame(peers, this);
  auto* layout = new QVBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(frame_);
  setLayout(layout);
  setContentsMargins(5, 0, 2, 0);
  setAttribute(Qt::WA_TranslucentBackground);
}

void MiniPlayerLrc::enterEvent(QEvent* event) {
  emit mouseEntered();
  QFrame::enterEvent(event);
}

}  // namespace ui
