#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "storage" object: its signals are the page's "storage." events.
class Storage : public QObject {
  Q_OBJECT

 public:
  explicit Storage(QObject* parent);

 signals:
  void onaddid3done(QString task_id, int success);
  void oncachelack();
  void oncheckfilesexist(QString task_id, int success, QVariantList result);
  void onclearcache(bool ok);
  void ondownloadscanner(QVariantList items);
  void onexecsqldone(QString id, int err, QVariantList ret);
  void onfiledeleted(QString files);
  void ongettempfile(QString url, QString content);
  void onImagesInfo(QString id, QVariantList result);
  void onlistfile(QString task_id, int err, QVariantList result);
  void onmoveprocess(QVariantMap state);
  void onmovingstorage(double percent, int est_time);
  void onquerycachetracks(QVariantList tracks);
  void onquerynewcachetracks(QString task_id, QVariantList tracks);
  void onqueryofflinetrackpath();
  void onScaleImage(QString task_id, int result, QString path);
  void onreadfromfiledone(QString task_id, int err, QString content);
  void onsavetofiledone(QString task_id, int err);
  void onscanDirectory(QString task_id);
  void onupdatetemp(QString url, bool ok);
};

}  // namespace native
