#pragma once

#include <QMetaType>
#include <QString>

// One song download, worked out by the download manager and handed by value to a
// download worker through a queued signal.
struct DownloadTask {
  QString id;
  QString url;
  QString rel_path;       // the final file, relative to the download folder
  QString file_path;      // the final file, absolute
  QString temp_path;      // the partial file in the temporary-files folder
  QString pre_path;       // a second path relative to the download folder
  QString pre_file_path;  // pre_path made absolute, or empty
  QString md5;
};

Q_DECLARE_METATYPE(DownloadTask)
