#pragma once

#include <QFrame>

namespace ui {

// The mini player's control page, which also drags its window: a left press hands the
// move to the window manager.
class DraggableArea : public QFrame {
  Q_OBJECT

 public:
  DraggableArea(QWidget* window, QWidget* parent = nullptr);

 signals:
  void mouseLeaved();

 public slots:
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace ui
