/*
 * Paints each playlist row from the JSON the model returns. A row gets a stretched background
 * picture chosen by hover, selection and play state, a 20 px state icon, the title, and a radio
 * picture for programme rows. The three state icons are cut from the skin once and cut again on
 * each skin update, while backgrounds are loaded by path on every paint. Every row is a fixed 280
 * by 30.
 */
#include "ui/views/playlist_delegate.h"

#include <QJsonObject>
#include <QPainter>

#include "base/required_peer.h"
#include "service/skin_manager.h"
#include "ui/views/colored_icon_button.h"
#include "ui/views/native_window_peers.h"
#include "ui/views/song_info_json.h"

namespace ui {

namespace {
const char kSprite[] = "SKIN_ROOT/btn/collection.png";
}  // namespace

PlaylistDelegate::PlaylistDelegate(service::SkinManager* skin, QObject* parent) : QItemDelegate(parent), skin_(skin) {
  base::HasPeer(skin_, "PlaylistDelegate", "skin manager");
  updateStateIcons();
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &PlaylistDelegate::updateStateIcons);
  }
}

PlaylistDelegate::~PlaylistDelegate() = default;

// Callers must check skin_ first, because it is used here without a null check. Red skins pass the
// crop to a ColoredIconButton and take its normal pixmap. Other skins cut the crop from the shared
// sprite, which gives a null pixmap when the sprite cannot load.
QPixmap PlaylistDelegate::stateIcon(const QRect& crop) const {
  if (skin_->isRedSkin()) {
    ColoredIconButton button(skin_, crop.x(), crop.y(), crop.x(), crop.y(), crop.width(), crop.height());
    return button.normalPixmap();
  }
  const QPixmap sprite(skin_->resolveSkinPath(QLatin1String(kSprite)));
  return sprite.isNull() ? QPixmap() : sprite.copy(crop);
}

void PlaylistDelegate::updateStateIcons() {
  if (!skin_) {
    return;
  }
  other_icon_ = stateIcon(QRect(0, 0, 20, 1));
  playing_icon_ = stateIcon(QRect(65, 96, 20, 20));
  paused_icon_ = stateIcon(QRect(100, 154, 20, 20));
}

void PlaylistDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QJsonObject object = index.data(Qt::DisplayRole).toJsonObject();
  // Rows without data, or a delegate without a skin, paint nothing.
  if (object.isEmpty() || !skin_) {
    return;
  }
  const service::SongInfo song = SongInfoFromJson(object);
  QString background;
  QColor color;
  QString radio = QStringLiteral("SKIN_ROOT/mini/list/radio_nl.png");
  // Hover wins over selection, and only a hovered row uses the highlighted radio picture.
  if (option.state & QStyle::State_MouseOver) {
    background = QStringLiteral("SKIN_ROOT/mini/list/hover.png");
    color = skin_->playlistItemHotTextColor;
    radio = QStringLiteral("SKIN_ROOT/mini/list/radio_hl.png");
  } else if (option.state & QStyle::State_Selected) {
    background = QStringLiteral("SKIN_ROOT/mini/list/selected.png");
    color = skin_->playlistItemSelectedTextColor;
  } else {
    background = QStringLiteral("SKIN_ROOT/mini/list/itmbk.png");
    color = skin_->playlistItemTextColor;
  }
  QPixmap icon = other_icon_;
  // play_state 0 (current and playing) replaces any hover or selection background with the playing
  // picture. play_state 1 (current and paused) only swaps the icon.
  if (song.play_state == 0) {
    icon = playing_icon_;
    background = QStringLiteral("SKIN_ROOT/mini/list/playing.png");
  } else if (song.play_state == 1) {
    icon = paused_icon_;
  }
  const QRect rect = option.rect;
  painter->save();
  painter->drawPixmap(rect, QPixmap(skin_->resolveSkinPath(background)));
  // The icon sits at x 6, centred vertically: on a 30 px row starting at y 60 it spans y 65 to 84.
  painter->drawPixmap(QRect(6, rect.top() + (rect.height() - 20) / 2, 20, 20), icon);
  painter->setPen(color);
  // The title runs from x 26 to width - 65, leaving room for the radio picture placed 30 px in
  // from the right edge.
  painter->drawText(QRect(QPoint(26, rect.top()), QPoint(rect.width() - 1 - 64, rect.bottom())),
                    Qt::AlignLeft | Qt::AlignVCenter, song.title);
  if (song.program > 0) {
    const QPixmap radio_icon(skin_->resolveSkinPath(radio));
    painter->drawPixmap(rect.width() - radio_icon.width() - 30, rect.top() + (rect.height() - radio_icon.height()) / 2,
                        radio_icon);
  }
  painter->restore();
}

QSize PlaylistDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  Q_UNUSED(option);
  Q_UNUSED(index);
  return QSize(280, 30);
}

void PlaylistDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  Q_UNUSED(index);
  editor->deleteLater();
}

void PlaylistDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  Q_UNUSED(editor);
  Q_UNUSED(index);
}

void PlaylistDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  Q_UNUSED(index);
  editor->setGeometry(option.rect);
}

}  // namespace ui
