/*
 * Lets a frame move another window. A left press, when a window was given, switches that window to
 * the kUtilityWindow type and hands the move to MoveWindow. A release of any button switches it
 * back to kDockWindow. Leaving the frame emits mouseLeaved.
 */
#include "ui/views/draggable_area.h"

#include <QMouseEvent>

#include "ui/x11_util.h"

namespace ui {

namespace {
constexpr int kDockWindow = 2;
constexpr int kUtilityWindow = 7;
}  // namespace

DraggableArea::DraggableArea(QWidget* window, QWidget* parent) : QFrame(parent), window_(window) {
  setObjectName(QStringLiteral("draggable_area"));
}

void DraggableArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && window_) {
    SetWindowType(window_, kUtilityWindow);
    MoveWindow(window_);
  }
  QFrame::mousePressEvent(event);
}

void DraggableArea::mouseReleaseEvent(QMouseEvent* event) {
  if (window_) {
    SetWindowType(window_, kDockWindow);
  }
  QFrame::mouseReleaseEvent(event);
}

void DraggableArea::leaveEvent(QEvent* event) {
  emit mouseLeaved();
  QFrame::leaveEvent(event);
}

}  // namespace ui
