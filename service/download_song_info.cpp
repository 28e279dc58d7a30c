#include "service/download_song_info.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace service {

namespace {
const char kMd5Key[] = "md5";
const char kTotalSizeKey[] = "total-size";
const char kDownloadedSizeKey[] = "downloaded-size";
}  // namespace

DownloadSongInfo::DownloadSongInfo() {
  setObjectName(QStringLiteral("download_song_info"));
}

DownloadSongInfo::~DownloadSongInfo() = default;

void DownloadSongInfo::reset(const QString& temp_path) {
  md5.clear();
  total_size = 0;
  downloaded_size = 0;
  record_path = temp_path + QStringLiteral(".info");
}

bool DownloadSongInfo::exists() const {
  return !record_path.isEmpty() && QFile::exists(record_path);
}

void DownloadSongInfo::remove() {
  if (!record_path.isEmpty()) {
    QFile::remove(record_path);
  }
}

void DownloadSongInfo::load() {
  QSettings record(record_path, QSettings::IniFormat);
  total_size = record.value(QLatin1String(kTotalSizeKey), 0).toLongLong();
  downloaded_size = record.value(QLatin1String(kDownloadedSizeKey), 0).toLongLong();
  // The md5 stays the current task's: a record is trusted by its sizes alone.
}

// The record is written directly in the INI form that QSettings reads: a QSettings sync
// (lock file, parse, atomic replace) costs several times more. An md5 text that INI
// would have to escape, which a real digest never is, goes through QSettings.
bool DownloadSongInfo::save(qint64 downloaded) {
  static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z_.-]*$"));
  if (!plain.match(md5).hasMatch()) {
    QSettings record(record_path, QSettings::IniFormat);
    record.setValue(QLatin1String(kMd5Key), md5);
    record.setValue(QLatin1String(kTotalSizeKey), total_size);
    record.setValue(QLatin1String(kDownloadedSizeKey), downloaded);
    record.sync();
    return record.status() == QSettings::NoError;
  }
  const QByteArray text = QByteArrayLiteral("[General]\n") + kMd5Key + '=' + md5.toLatin1() + '\n' +
                          kTotalSizeKey + '=' + QByteArray::number(total_size) + '\n' + kDownloadedSizeKey + '=' +
                          QByteArray::number(downloaded) + '\n';
  QFile record(record_path);
  return record.open(QIODevice::WriteOnly | QIODevice::Truncate) && record.write(text) == text.size();
}

}  // namespace service
