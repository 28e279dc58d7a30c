#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "ui/views/flat_button.h"

namespace service {
class SkinManager;
}

namespace ui {

// A button showing a crop of a skin sprite, and a second crop while hovered. Follows
// skin changes by itself.
class IconButton : public FlatButton {
  Q_OBJECT

 public:
  IconButton(service::SkinManager* skin, const QString& icon_path, int offset_x, int offset_y,
             const QString& hover_icon_path, int hover_offset_x, int hover_offset_y, int width, int height,
             QWidget* parent = nullptr);

  // The normal crop at the button's size, for painting it without showing a button.
  QPixmap normalPixmap() const;

 public slots:
  void updateIconPaths(const QString& icon_path, int offset_x, int offset_y, const QString& hover_icon_path,
                       int hover_offset_x, int hover_offset_y);

 protected slots:
  void updateButtonStyle();

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Shows crops of one pixmap as the normal and the hover icon.
  void setCrops(const QPixmap& normal_sprite, const QPixmap& hover_sprite);

  service::SkinManager* skin_;
  QIcon normal_icon_;
  QIcon hover_icon_;
  QString icon_path_;
  int offset_x_;
  int offset_y_;
  QString hover_icon_path_;
  int hover_offset_x_;
  int hover_offset_y_;
  int width_;
  int height_;
};

}  // namespace ui
