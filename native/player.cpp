#include "native/player.h"

#include "base/required_peer.h"
#include "service/signal_manager.h"

namespace native {

Player::Player(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("player"));
  connectSignals();
}

// The desktop lyrics window and the mini player speak through the hub; their requests
// become the page's player events.
void Player::connectSignals() {
  if (!base::HasPeer(peers_.signalManager, "Player", "signal manager")) {
    return;
  }
  using service::SignalManager;
  SignalManager* hub = peers_.signalManager;
  connect(hub, &SignalManager::onPlayNext, this, &Player::handlePlayNext);
  connect(hub, &SignalManager::onPlayPrev, this, &Player::handlePlayPrev);
  connect(hub, &SignalManager::onRequestPause, this, &Player::handlePause);
  connect(hub, &SignalManager::onRequestResume, this, &Player::handleResume);
  connect(hub, &SignalManager::onRequestChangeToMain, this, &Player::onrequestchangetomain);
  connect(hub, &SignalManager::onRequestPlay, this, &Player::onrequestplay);
  connect(hub, &SignalManager::onRequestChangeVolume, this, &Player::handleVolumeChange);
  connect(hub, &SignalManager::onMiniPlayerContextMenu, this, &Player::oncontextmenu);
  connect(hub, &SignalManager::onMiniPlayerMenu, this, &Player::onmenu);
  connect(hub, &SignalManager::onRequestFavorSong, this, &Player::onfavour);
  connect(hub, &SignalManager::onRequestLikeSong, this, &Player::onlikeclick);
  connect(hub, &SignalManager::onLrcRequestBackward, this, &Player::handleLrcBackward);
  connect(hub, &SignalManager::onLrcRequestClose, this, &Player::handleLrcClose);
  connect(hub, &SignalManager::onLrcRequestForward, this, &Player::handleLrcForward);
  connect(hub, &SignalManager::onLrcRequestLock, this, &Player::handleLrcLock);
  connect(hub, &SignalManager::onLrcRequestSettingMenu, this, &Player::handleLrcSetting);
  connect(hub, &SignalManager::onLrcRequestUnlock, this, &Player::handleLrcUnlock);
  connect(hub, &SignalManager::onLrcRequestFontSize, this, &Player::onFontSize);
  connect(hub, &SignalManager::onLrcRequestMouseScroll, this, &Player::ondesktopmousewheel);
  connect(hub, &SignalManager::onRequestShowDetail, this, &Player::handleShowDetail);
  connect(hub, &SignalManager::onRenderLrcImageResult, this, &Player::onRenderLRCImageResult);
  connect(hub, &SignalManager::onRequestDeleteFm, this, &Player::onrecyle);
}

void Player::handleLrcBackward() { emit ondesktoplyricaction(QStringLiteral("offset_back")); }
void Player::handleLrcClose() { emit ondesktoplyricaction(QStringLiteral("close")); }
void Player::handleLrcForward() { emit ondesktoplyricaction(QStringLiteral("offset_forward")); }
void Player::handleLrcLock() { emit ondesktoplyricaction(QStringLiteral("lock")); }
void Player::handleLrcUnlock() { emit ondesktoplyricaction(QStringLiteral("unlock")); }
void Player::handleLrcSetting() { emit ondesktoplyricaction(QStringLiteral("setting")); }
void Player::handlePause() { emit onaction(QStringLiteral("pause")); }
void Player::handlePlayPrev() { emit onaction(QStringLiteral("prev")); }
void Player::handlePlayNext() { emit onaction(QStringLiteral("next")); }
void Player::handleResume() { emit onaction(QStringLiteral("play")); }
void Player::handleShowDetail() { emit ondesktoplyricaction(QStringLiteral("detail")); }

// The hub's volume runs from 0 to 100, the page's from 0.0 to 1.0.
void Player::handleVolumeChange(int volume) { emit onminivolumechange(volume / 100.0); }

}  // namespace native
