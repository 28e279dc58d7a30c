/*
 * Reads and writes one INI file through a fresh QSettings per call. Values missing from that file
 * are taken from a read-only defaults file in the resources. value asks defaultValue for its
 * fallback, so every read also takes the defaults lock. setValue flushes at once and only logs a
 * failed write.
 */
#include "service/settings_manager.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSettings>

#include "base/file_util.h"

namespace service {

SettingsManager::SettingsManager()
    : defaults_(new QSettings(QStringLiteral(":/misc/default-settings.ini"), QSettings::IniFormat)) {
  setObjectName(QStringLiteral("settings_manager"));
}

SettingsManager::~SettingsManager() {
  delete defaults_;
}

QString SettingsManager::settingsFilePath() {
  return file_util::GetConfigDir().filePath(QStringLiteral("tarnvik-tune-garden.ini"));
}

QVariant SettingsManager::defaultValue(const QString& group, const QString& key) const {
  QMutexLocker lock(&defaults_mutex_);
  defaults_->beginGroup(group);
  const QVariant result = defaults_->value(key, QVariant());
  defaults_->endGroup();
  return result;
}

QVariant SettingsManager::value(const QString& group, const QString& key) const {
  QSettings settings(settingsFilePath(), QSettings::IniFormat);
  settings.beginGroup(group);
  // The default is looked up even when the key is present, because it is evaluated as the
  // argument.
  const QVariant result = settings.value(key, defaultValue(group, key));
  settings.endGroup();
  return result;
}

void SettingsManager::setValue(const QString& group, const QString& key, const QVariant& value) {
  QSettings settings(settingsFilePath(), QSettings::IniFormat);
  settings.beginGroup(group);
  settings.setValue(key, value);
  settings.endGroup();
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    qCritical() << "[SettingsManager]::setValue() failed to write" << settings.fileName();
  }
}

}  // namespace service
