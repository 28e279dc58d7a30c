#pragma once

#include <QItemDelegate>
#include <QPixmap>

namespace service {
class SkinManager;
}

namespace ui {

// Paints the mini player's playlist rows from the skin's list pictures and playlist
// colours: a state icon for the current row and a radio icon for programme rows.
class PlaylistDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  PlaylistDelegate(service::SkinManager* skin, QObject* parent = nullptr);
  ~PlaylistDelegate() override;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  void updateStateIcons();

 private:
  QPixmap stateIcon(const QRect& crop) const;

  service::SkinManager* skin_;
  QPixmap other_icon_;
  QPixmap playing_icon_;
  QPixmap paused_icon_;
};

}  // namespace ui
