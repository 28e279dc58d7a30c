#pragma once

#include <QFrame>

class QLabel;

namespace service {
class SkinManager;
}

namespace ui {

// The strip below the mini player with the song's title and artist side by side.
class MiniPlayerInfoPanel : public QFrame {
  Q_OBJECT

 public:
  MiniPlayerInfoPanel(service::SkinManager* skin, QWidget* parent = nullptr);

  void setTitle(const QString& title, const QString& artist);
  QLabel* titleLabel() const { return title_label_; }
  QLabel* artistLabel() const { return artist_label_; }

 private slots:
  void updateSkin();

 private:
  service::SkinManager* skin_;
  QLabel* title_label_;
  QLabel* artist_label_;
};

}  // namespace ui
