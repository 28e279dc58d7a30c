#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "update" object: the client's version. Updates themselves are not carried
// out on this platform, so its two events are never sent.
class Update : public QObject {
  Q_OBJECT

 public:
  explicit Update(QObject* parent);

 public slots:
  // "1.0.0.1026" for every module.
  QString getVersion(const QString& module);
  // "version" "1.0.0" and "build" "1026", both texts.
  QVariantMap getVisualVersion();
  // Only a debug line.
  void startUpdate(const QVariantList& update_info);

 signals:
  void onGetDownloadVersion();
  void onupdateprogress();
};

}  // namespace native
