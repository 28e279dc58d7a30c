/*
 * Answers the page's machine queries by routing each request signal to a private slot and replying
 * with the matching on... signal. Both device-id requests share deviceId, which computes the id
 * lazily. Both font requests share a font list that ensureFonts fills once. Disk space is reported
 * as a small JSON text.
 */
#include "service/resources_manager.h"

#include <QDebug>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "base/system_info.h"
#include "service/font_query.h"
#include "service/settings_manager.h"

namespace service {

namespace {

const char kDeviceIdGroup[] = "NativeOS";
const char kDeviceIdKey[] = "device-id";
const char kFontLanguage[] = "zh-cn";

}  // namespace

ResourcesManager::ResourcesManager(SettingsManager* settings_manager)
    : QObject(nullptr), settings_manager_(settings_manager) {
  setObjectName(QStringLiteral("resources_manager"));
  base::HasPeer(settings_manager_, "ResourcesManager", "settings manager");
  // These self-connections use the default connection type. Once the object sits on its worker
  // thread, a request emitted from another thread is queued, and its handler runs there, one at a
  // time.
  connect(this, &ResourcesManager::queryOsVersion, this, &ResourcesManager::handleQueryOsVersion);
  connect(this, &ResourcesManager::getDiskSpace, this, &ResourcesManager::handleGetDisksSpace);
  connect(this, &ResourcesManager::getDeviceId, this, &ResourcesManager::handleGetDeviceId);
  connect(this, &ResourcesManager::getADDeviceID, this, &ResourcesManager::handleGetADDeviceID);
  connect(this, &ResourcesManager::querySystemFonts, this, &ResourcesManager::handleQuerySystemFonts);
  connect(this, &ResourcesManager::checkNativeSupportFonts, this, &ResourcesManager::handleCheckNativeSupportFonts);
}

QString ResourcesManager::deviceId() {
  // An empty id counts as not yet known, so the lookup is repeated until a non-empty one is found.
  if (!device_id_.isEmpty()) {
    return device_id_;
  }
  const QString group = QLatin1String(kDeviceIdGroup);
  const QString key = QLatin1String(kDeviceIdKey);
  if (settings_manager_) {
    device_id_ = settings_manager_->value(group, key).toString();
  }
  if (device_id_.isEmpty()) {
    device_id_ = base::GetDeviceId();
    if (settings_manager_) {
      settings_manager_->setValue(group, key, device_id_);
    }
  }
  return device_id_;
}

void ResourcesManager::handleQueryOsVersion() {
  emit onQueryOsVersion(base::GetDistribDescription());
}

void ResourcesManager::handleGetDisksSpace(QString path) {
  const QString measured = path.isEmpty() ? file_util::GetCacheDir().absolutePath() : path;
  qint64 total = 0;
  qint64 available = 0;
  // On failure both figures are reported as zero, so an answer is always sent. Example: total 1000
  // and available 400 give {"total": 1000, "free": 400}.
  if (!base::GetDiskSpace(measured, &total, &available)) {
    qWarning() << "[ResourceManager]::getDiskSpace() failed to call statvfs:" << path;
    total = 0;
    available = 0;
  }
  emit onGetDiskSpace(QStringLiteral("{\"total\": %1, \"free\": %2}").arg(total).arg(available));
}

void ResourcesManager::handleGetDeviceId() {
  emit onGetDeviceId(deviceId());
}

void ResourcesManager::handleGetADDeviceID() {
  emit onGetADDeviceID(deviceId());
}

void ResourcesManager::ensureFonts() {
  // An empty result leaves the cache empty, so the query runs again on the next request.
  if (fonts_.isEmpty()) {
    fonts_ = QueryFontByLang(QLatin1String(kFontLanguage));
  }
}

void ResourcesManager::handleQuerySystemFonts() {
  ensureFonts();
  emit onQuerySystemFonts(QStringLiteral("success"), fonts_);
}

void ResourcesManager::handleCheckNativeSupportFonts(QVariantList fonts) {
  ensureFonts();
  QStringList supported;
  // The requested order and any repeats are kept; each entry is compared by its string form.
  for (const QVariant& font : qAsConst(fonts)) {
    const QString name = font.toString();
    if (fonts_.contains(name)) {
      supported.append(name);
    }
  }
  emit onCheckNativeSupportFonts(QStringLiteral("success"), supported);
}

}  // namespace service
