#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "download" object: starts, pauses and cancels song downloads through the
// download manager; its signals are the page's "download." events.
class Download : public QObject {
  Q_OBJECT

 public:
  Download(QObject* parent, const Peers& peers);

 public slots:
  void cancel(QString task_id);
  void pause(QString task_id);
  void queryDownloadShecdule(QVariantList what);
  void start(QVariantMap task_info);

 signals:
  void oncancel(QString task_id);
  void ondownloadeshecdule(QString task_id, double percent);
  void onprocess(QString task_id, QVariantMap percent);

 private:
  const Peers peers_;
};

}  // namespace native
