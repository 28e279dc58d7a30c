#pragma once

#include <QObject>
#include <QString>

namespace service {

// The resume record of one partial song download: an INI file beside the partial
// file ("<temp_path>.info") holding the md5 and the total and downloaded sizes.
class DownloadSongInfo : public QObject {
  Q_OBJECT

 public:
  DownloadSongInfo();
  ~DownloadSongInfo() override;

  // Forgets everything and points the record at "<temp_path>.info".
  void reset(const QString& temp_path);
  bool exists() const;
  void remove();
  // Reads the sizes back from the record file (0 when missing).
  void load();
  // Rewrites the record file with the given downloaded size, which may lag behind
  // downloaded_size (the part known to be on disk); false when it could not be written.
  bool save(qint64 downloaded);

  qint64 total_size = 0;
  qint64 downloaded_size = 0;
  QString md5;
  QString record_path;
};

}  // namespace service
