/*
 * Builds the strip that shows a song's title and artist. Three nested frames, named for the style
 * sheet's left, right and middle backgrounds, hold the two labels between stretches. The style
 * sheet is reloaded from the skin manager at construction and on each skin update.
 */
#include "ui/views/mini_player_info_panel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "base/required_peer.h"
#include "service/skin_manager.h"
#include "ui/views/native_window_peers.h"

namespace ui {

MiniPlayerInfoPanel::MiniPlayerInfoPanel(service::SkinManager* skin, QWidget* parent) : QFrame(parent), skin_(skin) {
  base::HasPeer(skin_, "MiniPlayerInfoPanel", "skin manager");
  title_label_ = new QLabel();
  title_label_->setObjectName(QStringLiteral("title-label"));
  // The title is right-aligned and the artist left-aligned, so the two meet at the join between
  // the stretches.
  title_label_->setAlignment(Qt::AlignRight);
  artist_label_ = new QLabel();
  artist_label_->setObjectName(QStringLiteral("artist-label"));
  artist_label_->setAlignment(Qt::AlignLeft);
  auto frame = [](const char* name) {
    auto* f = new QFrame();
    f->setObjectName(QLatin1String(name));
    f->setFixedHeight(32);
    return f;
  };
  QFrame* left = frame("info-panel-left-bg");
  QFrame* right = frame("info-panel-right-bg");
  QFrame* mid = frame("info-panel-mid-bg");
  auto box = [](QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
  };
  box(this)->addWidget(left);
  box(left)->addWidget(right);
  box(right)->addWidget(mid);
  QHBoxLayout* middle = box(mid);
  middle->setSpacing(0);
  middle->addStretch(1);
  middle->addWidget(title_label_);
  middle->addWidget(artist_label_);
  middle->addStretch(1);
  resize(303, 32);
  updateSkin();
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &MiniPlayerInfoPanel::updateSkin);
  }
}

void MiniPlayerInfoPanel::setTitle(const QString& title, const QString& artist) {
  title_label_->setText(title);
  // The artist label carries the " - " separator, so "Song" and "Band" read "Song - Band".
  artist_label_->setText(QStringLiteral(" - ") + artist);
}

void MiniPlayerInfoPanel::updateSkin() {
  if (skin_) {
    setStyleSheet(skin_->loadStyleSheet(QStringLiteral(":/styles/mini-player-info-panel.css")));
  }
}

}  // namespace ui
