#include "service/storage_manager.h"

#include <QMutexLocker>
#include <QStandardPaths>

#include "app/application.h"
#include "base/file_util.h"
#include "service/settings_manager.h"

namespace service {

namespace {

const char kSettingsGroup[] = "ServiceStorage";
const char kCacheCapacityKey[] = "cache-capacity";
constexpr double kBytesPerGiB = 1073741824.0;

}  // namespace

StorageManager::StorageManager()
    : temp_files_dir_(file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("TempFiles"))),
      download_dir_(QString()) {
  setObjectName(QStringLiteral("storage_manager"));
}

StorageManager::~StorageManager() = default;

qint64 StorageManager::getCacheCapacity() const {
  QVariant value;
  if (g_app && g_app->settingsManager) {
    value = g_app->settingsManager->value(QLatin1String(kSettingsGroup), QLatin1String(kCacheCapacityKey));
  }
  // Without the settings service the built-in default of 1 GiB holds.
  const double gib = value.isValid() ? value.toDouble() : 1.0;
  return static_cast<qint64>(gib * kBytesPerGiB);
}

QDir StorageManager::getDownloadDir() const {
  QMutexLocker lock(&download_dir_mutex_);
  return download_dir_;
}

QString StorageManager::getTempFilepath(const QString& url) const {
  return temp_files_dir_.absoluteFilePath(file_util::GetStringMd5(url));
}

QString StorageManager::getDefaultDownloadDir() {
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty()) {
    music = file_util::EnsureSubDir(QDir::home(), QObject::tr("Music")).absolutePath();
  }
  return file_util::EnsureSubDir(QDir(music), QObject::tr("TuneGarden")).absolutePath();
}

}  // namespace service
