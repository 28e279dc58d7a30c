#include "ui/views/flat_button.h"

#include "ui/x11_util.h"

namespace ui {

namespace {
// "hand1" of the X cursor font.
constexpr int kHandCursor = 58;
}  // namespace

FlatButton::FlatButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
}

void FlatButton::enterEvent(QEvent* event) {
  SetCursorShape(this, kHandCursor);
  QPushButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
  ResetCursorShape(this);
  QPushButton::leaveEvent(event);
}

}  // namespace ui
