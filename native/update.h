#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "update" object: its signals are the page's "update." events.
class Update : public QObject {
  Q_OBJECT

 public:
  explicit Update(QObject* parent);

 signals:
  void onGetDownloadVersion();
  void onupdateprogress();
};

}  // namespace native
