#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "os" object: its signals are the page's "os." events.
class OS : public QObject {
  Q_OBJECT

 public:
  explicit OS(QObject* parent);

 signals:
  void onisonline(bool online);
  void onCheckNativeSupportFonts(QString is_success, QStringList fonts);
  void onGetADDeviceID(QString id);
  void onGetDeviceId(QString id);
  void onGetDiskSpace(QString space);
  void onQueryOsVer(QString info);
  void onQuerySystemFonts(QString is_success, QStringList fonts);
};

}  // namespace native
