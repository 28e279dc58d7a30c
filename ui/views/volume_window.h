#pragma once

#include <QFrame>

class QLabel;

namespace service {
class SkinManager;
}

namespace ui {

// The mini player's horizontal volume slider, a small frameless window popped up next
// to its volume button; dragging reports volumes from 0 to 100.
class VolumeWindow : public QFrame {
  Q_OBJECT

 public:
  VolumeWindow(service::SkinManager* skin, QWidget* parent = nullptr);

  // Shows the popup below a button near the top of the screen, above it elsewhere.
  void popup(const QPoint& anchor);
  void updateSlider();
  int volume() const { return volume_; }
  bool isBelow() const { return below_; }
  QLabel* rail() const { return rail_; }
  QLabel* slide() const { return slide_; }

 signals:
  void volumeChanged(int volume);

 public slots:
  void setVolume(int volume);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private slots:
  void updateSkin();

 private:
  service::SkinManager* skin_;
  QLabel* background_;
  QLabel* rail_;
  QLabel* slide_;
  int volume_ = 0;
  bool below_ = false;
  bool dragging_ = false;
};

}  // namespace ui
