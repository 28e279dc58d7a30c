/*
 * Shows the current song's title and artist as two centred single-line labels in a 48 px high
 * frame, restyled from the skin's title style sheet on each skin update. setTitle cuts each text
 * with an ellipsis to the frame's last known width minus the 30 px taken by the left and right
 * margins. That width starts at 303 and is updated on every resize.
 */
#include "ui/views/mini_player_title.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/required_peer.h"
#include "service/skin_manager.h"
#include "ui/views/native_window_peers.h"

namespace ui {

MiniPlayerTitle::MiniPlayerTitle(service::SkinManager* skin, QWidget* parent)
    : QFrame(parent), skin_(skin), size_(303, 0) {
  base::HasPeer(skin_, "MiniPlayerTitle", "skin manager");
  title_label_ = new QLabel();
  title_label_->setObjectName(QStringLiteral("title-label"));
  title_label_->setAlignment(Qt::AlignHCenter);
  artist_label_ = new QLabel();
  artist_label_->setObjectName(QStringLiteral("artist-label"));
  artist_label_->setAlignment(Qt::AlignHCenter);
  auto* layout = new QVBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(title_label_);
  layout->addWidget(artist_label_);
  setLayout(layout);
  setFixedHeight(48);
  setContentsMargins(15, 0, 15, 0);
  updateStyle();
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &MiniPlayerTitle::updateStyle);
  }
}

void MiniPlayerTitle::updateStyle() {
  if (skin_) {
    setStyleSheet(skin_->loadStyleSheet(QStringLiteral(":/styles/mini-player-title.css")));
  }
}

void MiniPlayerTitle::setTitle(const QString& title, const QString& artist) {
  // Before the first resize this is 303 - 30 = 273 px. Text set earlier is not re-elided when the
  // frame is resized later.
  const int width = size_.width() - 30;
  title_label_->setText(title_label_->fontMetrics().elidedText(title, Qt::ElideRight, width));
  artist_label_->setText(artist_label_->fontMetrics().elidedText(artist, Qt::ElideRight, width));
}

void MiniPlayerTitle::enterEvent(QEvent* event) {
  Q_UNUSED(event);
  emit mouseEntered();
}

void MiniPlayerTitle::resizeEvent(QResizeEvent* event) {
  size_ = event->size();
  QFrame::resizeEvent(event);
}

}  // namespace ui
