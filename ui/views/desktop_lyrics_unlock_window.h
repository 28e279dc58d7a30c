#pragma once

#include <QFrame>

class QLabel;

namespace service {
class SkinManager;
}

namespace ui {

class FlatButton;

// The small window with the unlock button that the locked desktop lyrics show over
// themselves while the pointer is on them.
class DesktopLyricsUnlockWindow : public QFrame {
  Q_OBJECT

 public:
  explicit DesktopLyricsUnlockWindow(service::SkinManager* skin, QWidget* parent = nullptr);

  FlatButton* unlockButton() const { return unlockButton_; }

 signals:
  void unlocked();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void updateSkin();

 private:
  service::SkinManager* skin_;
  QLabel* backgroundLabel_;
  FlatButton* unlockButton_;
};

}  // namespace ui
