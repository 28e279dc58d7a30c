#pragma once

#include <QPushButton>

namespace ui {

// A flat push button that shows the hand cursor while the pointer is over it.
class FlatButton : public QPushButton {
  Q_OBJECT

 public:
  explicit FlatButton(QWidget* parent = nullptr);

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

}  // namespace ui
