#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "os" object: questions about the machine (answered by the resources
// manager on its thread, as events), the network state, and opening web addresses,
// files and folders with the desktop's default applications.
class OS : public QObject {
  Q_OBJECT

 public:
  // Uses the peers' resources manager and D-Bus manager.
  OS(QObject* parent, const Peers& peers);

 public slots:
  void checkNativeSupportFonts(const QVariantList& fonts);
  void getADDeviceID();
  void getDeviceId();
  void getDiskSpace(const QString& path);
  void getKeyboardState();
  int getOsVer();
  // "monitor": {"workArea": x, y, width, height of the whole screen under the cursor};
  // any other type: an empty map.
  QVariantMap getSystemInfo(const QString& type);
  bool hasFullscreenWindow();
  bool isAeroStyleEnabled();
  bool isFileExist(const QString& filepath);
  // Emits onisonline before it returns.
  void isOnLine();
  // Opens http, https and mailto addresses only; anything else is refused.
  void navigateExternal(const QString& url);
  void queryOsVer();
  void querySystemFonts();
  // Opens the folder that holds filepath.
  void shellExplor(const QString& filepath);
  // Opens a local file or folder.
  void shellOpen(const QString& path);

 signals:
  void onisonline(bool online);
  void onCheckNativeSupportFonts(QString is_success, QStringList fonts);
  void onGetADDeviceID(QString id);
  void onGetDeviceId(QString id);
  void onGetDiskSpace(QString space);
  void onQueryOsVer(QString info);
  void onQuerySystemFonts(QString is_success, QStringList fonts);

 private:
  void connectSignals();

  const Peers peers_;
};

}  // namespace native
