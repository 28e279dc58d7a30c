#pragma once

#include <QMutex>
#include <QObject>
#include <QVariant>

class QSettings;

namespace service {

// The program's settings: one INI file in the config root, opened afresh for every read
// and write so that any thread may call it, backed by the compiled-in defaults.
class SettingsManager : public QObject {
  Q_OBJECT

 public:
  SettingsManager();
  ~SettingsManager() override;

  QVariant value(const QString& group, const QString& key) const;
  void setValue(const QString& group, const QString& key, const QVariant& value);
  QVariant defaultValue(const QString& group, const QString& key) const;

  static QString settingsFilePath();

 private:
  // Shared by all callers; its current group changes during a lookup, so lookups are
  // serialised by defaults_mutex_.
  QSettings* defaults_;
  mutable QMutex defaults_mutex_;
};

}  // namespace service
