#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace service {

class SettingsManager;

// Answers the page's questions about the machine: the system's description, disk
// space, a device id kept in the settings and the fonts that can show simplified
// Chinese. Runs on a worker thread (the wiring place moves it there): requests come as
// signals, one at a time, and every request is answered exactly once with its on...
// signal. The font list and the device id are cached on that thread only.
class ResourcesManager : public QObject {
  Q_OBJECT

 public:
  // The settings manager keeps the device id; it is required.
  explicit ResourcesManager(SettingsManager* settings_manager);

  // The device id: cached, else the settings' "NativeOS"/"device-id", else a new one
  // that is stored there.
  QString deviceId();

 signals:
  void queryOsVersion();
  void getDiskSpace(QString path);
  void getDeviceId();
  void getADDeviceID();
  void querySystemFonts();
  void checkNativeSupportFonts(QVariantList fonts);

  void onQueryOsVersion(QString info);
  void onGetDiskSpace(QString info);
  void onGetDeviceId(QString id);
  void onGetADDeviceID(QString id);
  void onQuerySystemFonts(QString is_success, QStringList fonts);
  void onCheckNativeSupportFonts(QString is_success, QStringList fonts);

 private slots:
  void handleQueryOsVersion();
  void handleGetDisksSpace(QString path);
  void handleGetDeviceId();
  void handleGetADDeviceID();
  void handleQuerySystemFonts();
  void handleCheckNativeSupportFonts(QVariantList fonts);

 private:
  void ensureFonts();

  SettingsManager* settings_manager_;
  QStringList fonts_;
  QString device_id_;
};

}  // namespace service
