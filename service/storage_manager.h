#pragma once

#include <QDir>
#include <QMutex>
#include <QObject>
#include <QString>

namespace service {

// The file and storage service of the page and of several native services. Besides
// its requests it answers a few questions by direct call on the callers' own threads:
// the song cache's capacity, the song download folder and the temporary file of an
// address.
class StorageManager : public QObject {
  Q_OBJECT

 public:
  StorageManager();
  ~StorageManager() override;

  // The song cache's capacity in bytes: "cache-capacity" (GiB) of group
  // "ServiceStorage", read afresh on every call. Any thread.
  qint64 getCacheCapacity() const;
  // A copy of the current song download folder; the empty path (the working folder)
  // until the page first names one. Any thread.
  QDir getDownloadDir() const;
  // The absolute path, in "TempFiles", of the MD5 of url; no extension. Any thread.
  QString getTempFilepath(const QString& url) const;
  // "TuneGarden" in the user's music folder, created when missing. Any thread.
  static QString getDefaultDownloadDir();

 private:
  QDir temp_files_dir_;
  // Replaced on the storage thread while the download threads copy it: every access
  // holds download_dir_mutex_.
  QDir download_dir_;
  mutable QMutex download_dir_mutex_;
};

}  // namespace service
