#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace service {
class MediaPlayer;
class SignalManager;
}  // namespace service

namespace dbus {

// What the desktop sees of the player over MPRIS: the two adaptors export its
// properties and slots. It plays nothing itself: commands become requests on the signal
// hub (which the page answers), and the state it reports is read from the media player.
// Lives on the main thread with both peers.
class MprisAdapterObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
  Q_PROPERTY(bool CanControl READ canControl)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
  Q_PROPERTY(double MaximumRate READ maximumRate)
  Q_PROPERTY(double MinimumRate READ minimumRate)
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(QVariantMap Metadata READ metadata)

 public:
  // Both peers are required; the object connects itself to them here.
  MprisAdapterObject(service::MediaPlayer* player, service::SignalManager* hub);
  ~MprisAdapterObject() override;

  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool canSetFullscreen() const { return false; }
  QString desktopEntry() const;
  bool hasTrackList() const { return false; }
  QString identity() const;
  QStringList supportedUriSchemes() const;
  QStringList supportedMimeTypes() const { return {}; }
  bool canControl() const { return true; }
  bool canGoNext() const { return true; }
  bool canGoPrevious() const { return true; }
  bool canPause() const { return true; }
  bool canPlay() const { return true; }
  bool canSeek() const { return false; }
  // Loop, rate and shuffle are the page's business: writes are accepted and dropped.
  QString loopStatus() const { return QString(); }
  void setLoopStatus(const QString&) {}
  double maximumRate() const { return 1.0; }
  double minimumRate() const { return 1.0; }
  QString playbackStatus() const;
  qlonglong position() const;
  double rate() const { return 1.0; }
  void setRate(double) {}
  bool shuffle() const { return false; }
  void setShuffle(bool) {}
  double volume() const;
  // Asks the page for the volume (0 to 1, clamped; NaN ignored).
  void setVolume(double volume);
  QVariantMap metadata() const { return metadata_; }

  // Sends one PropertiesChanged of the player interface carrying exactly `changed`.
  void notifyPropertiesChanged(const QVariantMap& changed);
  void notifyMetadataChanged();

 public slots:
  void Raise();
  void Quit();
  void Next();
  void Previous();
  void Play();
  void Pause();
  void Stop();
  void PlayPause();
  void OpenUri(const QString& uri);
  void Seek(qlonglong offset);
  void SetPosition(const QDBusObjectPath& track_id, qlonglong position);

 signals:
  void Seeked(qlonglong position);

 private slots:
  void handlePlayerMediaChanged();
  void handlePlayerStateChanged();
  void handlePositionChanged(qlonglong position);
  void handleVolumeChanged(int volume);
  void handlePlayerReset();
  void handleAlbumCoverUpdated(const QString& filepath);

 private:
  bool isPlaying() const;
  bool isPaused() const;

  service::MediaPlayer* player_;
  service::SignalManager* hub_;
  QVariantMap metadata_;
};

}  // namespace dbus
