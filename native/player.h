/*
 * Declares the page's player bridge. Public slots are the commands the page may call, signals are
 * the events it hears, and private slots turn hub requests into those events. It is built with a
 * parent and a Peers value held as a const copy, and it wires the hub during construction.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "player" object: the page's commands for the desktop lyrics, the mini
// player and the lyrics service; its signals are the page's "player." events, raised
// from what those windows report through the hub. Keeps no state of its own.
class Player : public QObject {
  Q_OBJECT

 public:
  // The hub must be in the peers at construction, because it is never wired later.
  Player(QObject* parent, const Peers& peers);

 public slots:
  // Takes the song list as JSON text inside the variant.
  void addListElement(const QVariant& songs);
  // Takes play ids, each converted to a string.
  void deleteListElement(const QVariantList& songs);
  void mute(bool mute);
  void preload(const QVariantMap& options);
  void removeAll();
  void renderLRCImage(const QString& text, const QString& filename);
  void setAlwaysOnTop(bool topmost);
  void setCover(const QString& url, const QString& type);
  void setCoverDefault();
  void setCurrentPlay(const QString& play_id);
  void setDesktopLyricTopMost(bool topmost);
  // 1 means favoured; any other value clears the mark.
  void setFavour(int favour);
  void setFont(const QString& option, const QString& font_size);
  void setInfo(const QVariantMap& track_info);
  void setLikeMark(int state);
  void setLineMode(bool is_single_line);
  // Also asks the tray to rebuild its context menu.
  void setLock(bool locked);
  void setLRCColor(const QString& base_color1, const QString& base_color2, const QString& played_color1,
                   const QString& played_color2);
  void setLRCDJ();
  void setLRCEmpty();
  void setLRCFont(const QString& font_size, const QString& unused, const QString& font_family);
  void setLRCSlogan(const QString& slogan);
  // Reads the "lrc" and "krc" keys.
  void setLyrics(const QVariantMap& lyrics);
  void setMiniPlayerState(const QVariantMap& options);
  void setMusicOnly();
  void setOffset(qlonglong offset);
  void setOutlineColor(const QString& color1, const QString& color2);
  void setPlayMode(const QString& mode);
  void setTextAlign(const QString& primary_alignment, const QString& secondary_alignment);
  void setTotalTime(uint totalTime);
  void showVolume(double volume);
  void simulateKRC(bool on);
  void updateDesktopLrcTooltips(const QString& prev_tooltip, const QString& play_pause_tooltip,
                                const QString& next_tooltip);
  void updateTooltips(const QString& tooltip);

 signals:
  // Carries one of "pause", "prev", "next" or "play".
  void onaction(QString action);
  void onaddlog();
  void oncontextmenu();
  void ondesktopmousewheel(int button, int offset, int offset_x, int offset_y);
  // Carries an action name from the desktop lyrics window, such as "lock", "close" or "detail".
  void ondesktoplyricaction(QString action);
  void onfavour(int like);
  void onFontSize(int font_size);
  void onlikeclick();
  void onlyricsupdate();
  void onmenu(QString play_id);
  // Volume from 0.0 to 1.0, scaled from the hub's 0 to 100.
  void onminivolumechange(double volume);
  void onnotify(int status);
  void onNotifyWindow();
  void onplaymode(QString mode);
  void onplaymodechange();
  void onplaystate(int play_state);
  void onrecyle();
  // Raised straight from the hub's render result, with its arguments unchanged.
  void onRenderLRCImageResult(bool ok, int image_width, int image_height);
  void onrequestchangetomain();
  void onrequestclose();
  // Carries the hub's play request arguments unchanged.
  void onrequestplay(QString play_id);
  void onshortcut();
  void onthumbnailaction(int id);
 private slots:
  void handleLrcBackward();
  void handleLrcClose();
  void handleLrcForward();
  void handleLrcLock();
  void handleLrcUnlock();
  void handleLrcSetting();
  void handlePause();
  void handlePlayPrev();
  void handlePlayNext();
  void handleResume();
  void handleShowDetail();
  void handleVolumeChange(int volume);

 private:
  void connectSignals();
  // The peers, each checked (loudly) where a method needs it.
  service::SignalManager* hub() const;
  service::LrcManager* lyrics() const;
  service::MediaPlayer* mediaPlayer() const;
  DesktopLyricsControl* desktopLyrics() const;
  MiniPlayerControl* miniPlayer() const;

  const Peers peers_;
};

}  // namespace native
