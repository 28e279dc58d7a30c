/*
 * Carries the page's player commands to the mini player, the desktop lyrics window, the lyrics
 * manager, the media player and the signal hub. It also turns what those windows report through
 * the hub into this object's events. Each command fetches its target through an accessor that logs
 * a missing peer but still returns it, so a null target turns the command into a logged no-op.
 * Some commands reach a window through a direct virtual call; others emit a hub or lyrics manager
 * signal. Hub requests reach the page either as direct signal-to-signal connections or through
 * small handlers that add an action name.
 */
#include "native/player.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/required_peer.h"
#include "native/desktop_lyrics_control.h"
#include "native/mini_player_control.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/signal_manager.h"
#include "service/song_info.h"
#include "service/storage_manager.h"

namespace native {

namespace {

// Only JSON strings count: a number, a null or a missing key yields an empty string rather than
// its text form.
QString textOf(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  return value.isString() ? value.toString() : QString();
}

// Maps a page song object to SongInfo; note that the page's "id" becomes play_id. Missing text
// fields stay empty and missing numbers become 0. For example, {"id":"7","cloud":1} gives play_id
// "7", cloud 1 and track_id 0.
service::SongInfo songFromPage(const QJsonObject& object) {
  service::SongInfo song;
  song.album = textOf(object, "album");
  song.alias = textOf(object, "alias");
  song.artist = textOf(object, "artist");
  song.cloud = object.value(QLatin1String("cloud")).toInt();
  song.from = textOf(object, "from");
  song.mv = textOf(object, "mv");
  song.play_id = textOf(object, "id");
  song.program = object.value(QLatin1String("program")).toInt();
  song.title = textOf(object, "title");
  song.track_id = object.value(QLatin1String("track_id")).toInt();
  return song;
}

}  // namespace

Player::Player(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("player"));
  connectSignals();
}

service::SignalManager* Player::hub() const {
  // The HasPeer result is ignored here: it only logs, and the pointer, possibly null, is returned
  // for the caller to test. The other accessors work the same way.
  base::HasPeer(peers_.signalManager, "Player", "signal hub");
  return peers_.signalManager;
}

service::LrcManager* Player::lyrics() const {
  base::HasPeer(peers_.lrcManager, "Player", "lyrics manager");
  return peers_.lrcManager;
}

service::MediaPlayer* Player::mediaPlayer() const {
  base::HasPeer(peers_.mediaPlayer, "Player", "media player");
  return peers_.mediaPlayer;
}

DesktopLyricsControl* Player::desktopLyrics() const {
  base::HasPeer(peers_.desktopLyrics, "Player", "desktop lyrics window");
  return peers_.desktopLyrics;
}

MiniPlayerControl* Player::miniPlayer() const {
  base::HasPeer(peers_.miniPlayer, "Player", "mini player");
  return peers_.miniPlayer;
}

// The desktop lyrics window and the mini player speak through the hub; their requests
// become the page's player events.
void Player::connectSignals() {
  using service::SignalManager;
  SignalManager* signals_hub = hub();
  // Without the hub, no window request can reach the page, so none of the events below are ever
  // raised.
  if (!signals_hub) {
    return;
  }
  // Hub requests that need an action name go through the handle* slots. The rest are connected
  // signal-to-signal and carry the hub's arguments unchanged.
  connect(signals_hub, &SignalManager::onPlayNext, this, &Player::handlePlayNext);
  connect(signals_hub, &SignalManager::onPlayPrev, this, &Player::handlePlayPrev);
  connect(signals_hub, &SignalManager::onRequestPause, this, &Player::handlePause);
  connect(signals_hub, &SignalManager::onRequestResume, this, &Player::handleResume);
  connect(signals_hub, &SignalManager::onRequestChangeToMain, this, &Player::onrequestchangetomain);
  connect(signals_hub, &SignalManager::onRequestPlay, this, &Player::onrequestplay);
  connect(signals_hub, &SignalManager::onRequestChangeVolume, this, &Player::handleVolumeChange);
  connect(signals_hub, &SignalManager::onMiniPlayerContextMenu, this, &Player::oncontextmenu);
  connect(signals_hub, &SignalManager::onMiniPlayerMenu, this, &Player::onmenu);
  connect(signals_hub, &SignalManager::onRequestFavorSong, this, &Player::onfavour);
  connect(signals_hub, &SignalManager::onRequestLikeSong, this, &Player::onlikeclick);
  connect(signals_hub, &SignalManager::onLrcRequestBackward, this, &Player::handleLrcBackward);
  connect(signals_hub, &SignalManager::onLrcRequestClose, this, &Player::handleLrcClose);
  connect(signals_hub, &SignalManager::onLrcRequestForward, this, &Player::handleLrcForward);
  connect(signals_hub, &SignalManager::onLrcRequestLock, this, &Player::handleLrcLock);
  connect(signals_hub, &SignalManager::onLrcRequestSettingMenu, this, &Player::handleLrcSetting);
  connect(signals_hub, &SignalManager::onLrcRequestUnlock, this, &Player::handleLrcUnlock);
  connect(signals_hub, &SignalManager::onLrcRequestFontSize, this, &Player::onFontSize);
  connect(signals_hub, &SignalManager::onLrcRequestMouseScroll, this, &Player::ondesktopmousewheel);
  connect(signals_hub, &SignalManager::onRequestShowDetail, this, &Player::handleShowDetail);
  connect(signals_hub, &SignalManager::onRenderLrcImageResult, this, &Player::onRenderLRCImageResult);
  connect(signals_hub, &SignalManager::onRequestDeleteFm, this, &Player::onrecyle);
}

// The page hands the song list as JSON text; anything else is logged and adds nothing.
void Player::addListElement(const QVariant& songs) {
  // toByteArray turns a string variant into UTF-8 bytes. A parse failure or a non-array document
  // leaves the array empty.
  const QJsonDocument document = QJsonDocument::fromJson(songs.toByteArray());
  QJsonArray array;
  if (document.isArray()) {
    array = document.array();
  } else {
    qCritical() << "[Player]::addListElement() failed to parse song list: " << songs;
  }
  QList<service::SongInfo> list;
  // An element that is not an object becomes an empty QJsonObject, so it still adds a song with
  // empty fields.
  for (const QJsonValue& element : array) {
    list.append(songFromPage(element.toObject()));
  }
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->addListElement(list);
  }
}

void Player::deleteListElement(const QVariantList& songs) {
  QStringList play_ids;
  for (const QVariant& song : songs) {
    // Each entry is converted to its string form. An entry that cannot convert adds an empty id
    // rather than being skipped.
    play_ids.append(song.toString());
  }
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->deleteListElement(play_ids);
  }
}

void Player::mute(bool mute) {
  if (service::MediaPlayer* player = mediaPlayer()) {
    // Muting goes straight to the media player, not through the hub.
    player->setMuted(mute);
  }
}

void Player::preload(const QVariantMap& options) {
  qDebug() << "TODO [Player]::preload()" << options;
}

void Player::removeAll() {
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->removeAll();
  }
}

void Player::renderLRCImage(const QString& text, const QString& filename) {
  if (!base::HasPeer(peers_.storageManager, "Player", "storage manager")) {
    return;
  }
  // The file name is resolved to a full path in local storage before the hub is asked for the
  // image. The hub's render result is the onRenderLRCImageResult event connected above.
  const QString path = peers_.storageManager->getLocalStorageFilePath(filename);
  if (service::SignalManager* signals_hub = hub()) {
    emit signals_hub->onRequestRenderLrcImage(text, path);
  }
}

void Player::setAlwaysOnTop(bool topmost) {
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->setAlwaysOnTop(topmost);
  }
}

void Player::setCover(const QString& url, const QString& type) {
  Q_UNUSED(type);
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->setCover(url);
  }
}

void Player::setCoverDefault() {
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->setCoverDefault();
  }
}

void Player::setCurrentPlay(const QString& play_id) {
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->setCurrentPlay(play_id);
  }
}

void Player::setDesktopLyricTopMost(bool topmost) {
  if (DesktopLyricsControl* window = desktopLyrics()) {
    // For the lyrics window, top-most is a direct call; the mini player's counterpart is
    // setAlwaysOnTop.
    window->setTopMost(topmost);
  }
}

void Player::setFavour(int favour) {
  if (service::SignalManager* signals_hub = hub()) {
    // Only 1 marks the song as favoured; 0, 2 or any other value sends false.
    emit signals_hub->onSetFavorMark(favour == 1);
  }
}

void Player::setFont(const QString& option, const QString& font_size) {
  qDebug() << "TODO [Player]::setFont()" << ", option:" << option << ", font_size:" << font_size;
}

void Player::setInfo(const QVariantMap& track_info) {
  if (service::MediaPlayer* player = mediaPlayer()) {
    // The track info map is handed to the media player as it is.
    player->setInfo(track_info);
  }
}

void Player::setLikeMark(int state) {
  if (service::SignalManager* signals_hub = hub()) {
    // Unlike setFavour, this passes the like state on as the integer itself.
    emit signals_hub->onSetLikeMark(state);
  }
}

void Player::setLineMode(bool is_single_line) {
  if (service::SignalManager* signals_hub = hub()) {
    emit signals_hub->onSetLrcLineMode(is_single_line);
  }
}

void Player::setLock(bool locked) {
  // The window is locked first, and then the hub asks the tray to rebuild its context menu. Either
  // step is skipped on its own when its peer is missing.
  if (DesktopLyricsControl* window = desktopLyrics()) {
    window->setLock(locked);
  }
  if (service::SignalManager* signals_hub = hub()) {
    emit signals_hub->onUpdateSystemTrayContextMenu();
  }
}

void Player::setLRCColor(const QString& base_color1, const QString& base_color2, const QString& played_color1,
                         const QString& played_color2) {
  if (service::SignalManager* signals_hub = hub()) {
    emit signals_hub->onSetLrcColor(base_color1, base_color2, played_color1, played_color2);
  }
}

void Player::setLRCDJ() {
  if (service::LrcManager* lrc = lyrics()) {
    emit lrc->setIsDj();
  }
}

void Player::setLRCEmpty() {
  if (service::LrcManager* lrc = lyrics()) {
    emit lrc->setLrcEmpty();
  }
}

void Player::setLRCFont(const QString& font_size, const QString& unused, const QString& font_family) {
  if (service::SignalManager* signals_hub = hub()) {
    // The middle argument is passed to the hub unchanged.
    emit signals_hub->onSetLrcFont(font_size, unused, font_family);
  }
}

void Player::setLRCSlogan(const QString& slogan) {
  if (service::LrcManager* lrc = lyrics()) {
    // The slogan is stored straight into the manager's public field, and no signal is emitted.
    lrc->slogan = slogan;
  }
}

void Player::setLyrics(const QVariantMap& lyrics_map) {
  // A missing "lrc" or "krc" key gives an empty string, and both strings are still sent, so one
  // kind of lyrics may arrive empty.
  const QString lrc = lyrics_map.value(QStringLiteral("lrc")).toString();
  const QString krc = lyrics_map.value(QStringLiteral("krc")).toString();
  if (service::LrcManager* manager = lyrics()) {
    emit manager->setLyrics(lrc, krc);
  }
}

void Player::setMiniPlayerState(const QVariantMap& options) {
  Q_UNUSED(options);
}

void Player::setMusicOnly() {
  if (service::LrcManager* lrc = lyrics()) {
    emit lrc->setIsLightMusic();
  }
}

void Player::setOffset(qlonglong offset) {
  if (service::LrcManager* lrc = lyrics()) {
    emit lrc->setOffset(offset);
  }
}

void Player::setOutlineColor(const QString& color1, const QString& color2) {
  qDebug() << "TODO [Player]::setOutlineColor() " << color1 << color2;
}

void Player::setPlayMode(const QString& mode) {
  qDebug() << "TODO [Player]::setPlayMode()" << mode;
  // Whatever mode is given, the hub asks the tray to rebuild its context menu.
  if (service::SignalManager* signals_hub = hub()) {
    emit signals_hub->onUpdateSystemTrayContextMenu();
  }
}

void Player::setTextAlign(const QString& primary_alignment, const QString& secondary_alignment) {
  if (service::SignalManager* signals_hub = hub()) {
    emit signals_hub->onSetLrcTextAlignment(primary_alignment, secondary_alignment);
  }
}

void Player::setTotalTime(uint totalTime) {
  qDebug() << "TODO [Player]::setTotalTime()" << totalTime;
}

void Player::showVolume(double volume) {
  qDebug() << "TODO [Player]::showVolume()" << volume;
}

void Player::simulateKRC(bool on) {
  qDebug() << "TODO [Player]::simulateKRC()" << on;
}

void Player::updateDesktopLrcTooltips(const QString& prev_tooltip, const QString& play_pause_tooltip,
                                      const QString& next_tooltip) {
  if (DesktopLyricsControl* window = desktopLyrics()) {
    // The three tooltips go to the desktop lyrics window in button order: previous, play/pause,
    // next.
    window->updateTooltips(prev_tooltip, play_pause_tooltip, next_tooltip);
  }
}

void Player::updateTooltips(const QString& tooltip) {
  if (MiniPlayerControl* mini = miniPlayer()) {
    mini->updateTooltips(tooltip);
  }
}

// Each desktop lyrics request becomes one ondesktoplyricaction name: backward gives "offset_back"
// and forward gives "offset_forward". The others give "close", "lock", "unlock" and "setting", and
// the show-detail request gives "detail".
void Player::handleLrcBackward() { emit ondesktoplyricaction(QStringLiteral("offset_back")); }
void Player::handleLrcClose() { emit ondesktoplyricaction(QStringLiteral("close")); }
void Player::handleLrcForward() { emit ondesktoplyricaction(QStringLiteral("offset_forward")); }
void Player::handleLrcLock() { emit ondesktoplyricaction(QStringLiteral("lock")); }
void Player::handleLrcUnlock() { emit ondesktoplyricaction(QStringLiteral("unlock")); }
void Player::handleLrcSetting() { emit ondesktoplyricaction(QStringLiteral("setting")); }
// Playback requests from the windows become onaction names; note that resume is sent as "play".
void Player::handlePause() { emit onaction(QStringLiteral("pause")); }
void Player::handlePlayPrev() { emit onaction(QStringLiteral("prev")); }
void Player::handlePlayNext() { emit onaction(QStringLiteral("next")); }
void Player::handleResume() { emit onaction(QStringLiteral("play")); }
void Player::handleShowDetail() { emit ondesktoplyricaction(QStringLiteral("detail")); }

// The hub's volume runs from 0 to 100, the page's from 0.0 to 1.0.
void Player::handleVolumeChange(int volume) { emit onminivolumechange(volume / 100.0); }

}  // namespace native
