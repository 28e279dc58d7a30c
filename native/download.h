#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "download" object: its signals are the page's "download." events.
class Download : public QObject {
  Q_OBJECT

 public:
  explicit Download(QObject* parent);

 signals:
  void oncancel(QString task_id);
  void ondownloadeshecdule(QString task_id, double percent);
  void onprocess(QString task_id, QVariantMap percent);
};

}  // namespace native
