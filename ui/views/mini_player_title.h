#pragma once

#include <QFrame>
#include <QSize>

class QLabel;

namespace service {
class SkinManager;
}

namespace ui {

// The mini player's page with the song's title and artist, shown when no lyric is.
class MiniPlayerTitle : public QFrame {
  Q_OBJECT

 public:
  MiniPlayerTitle(service::SkinManager* skin, QWidget* parent = nullptr);

  void setTitle(const QString& title, const QString& artist);
  QLabel* titleLabel() const { return title_label_; }
  QLabel* artistLabel() const { return artist_label_; }

 signals:
  void mouseEntered();

 protected:
  void enterEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void updateStyle();

 private:
  service::SkinManager* skin_;
  QLabel* title_label_;
  QLabel* artist_label_;
  QSize size_;
};

}  // namespace ui
