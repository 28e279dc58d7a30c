/*
 * Declares the page-facing storage bridge, a QObject whose public slots the page calls and whose
 * signals carry answers back to it. Nearly every slot returns void, so any result can only arrive
 * later through a signal. Most of those signals carry a task_id or id first, letting the page tell
 * overlapping answers apart. Only init and testwriteable answer on the spot. The object keeps
 * nothing but a const copy of its peers and a private storageManager() accessor.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "storage" object: hands the page's storage requests to the storage
// manager (and tag writing to the metadata service); its signals are the page's
// "storage." events, forwarded from those services' answers.
class Storage : public QObject {
  Q_OBJECT

 public:
  // peers is copied into peers_, so the peers seen here are fixed for the object's whole life.
  Storage(QObject* parent, const Peers& peers);

 public slots:
  void addid3(QString task_id, QString media_path, QString album_cover_path, QString media_info, QVariantMap tag);
  void cancelMoveStorage();
  void checkFilesExist(QString task_id, QVariantList files, QString download_path);
  void clearCache(QString path);
  void copyfiles();
  void deletefile(QString task_id, QString path_type, QString tag, QString filepath, bool delete_empty_dir);
  void downloadscanner(QString dirpath, bool delete_file, QString tag, int limit, QStringList exist_files);
  // Returns nothing; an answer can only come back through onexecsqldone, whose first argument is
  // again an id.
  void execsql(QString id, QString statement);
  void exectransaction(QString id, QString statement);
  void getTempFile(QString url);
  void imagesInfo(QString id, QStringList files);
  // Settles the download folder (ending in "/", the default one when none is given),
  // hands it to the storage manager and answers [folder, cache_path] at once.
  QVariantList init(QString download_path, double cache_capacity, QString cache_path);
  void listFile(QString task_id, QString path_type, QString tag, QString filepath);
  void movefiles(QString operation, QString src_path_type, QString arg1, QStringList src_files,
                 QString dest_path_type, QString arg2, QStringList dest_files);
  void moveStorage(QString src, QString dest, int capacity);
  void observeOffline();
  void queryCacheTracks();
  void queryNewCacheTracks(QString task_id, QVariantMap song_info);
  void readfromfile(QString task_id, QString filepath);
  void removetemp(QString url);
  void savetofile(QString task_id, QString content, QString tag, QString filepath);
  void scaleImage(QString id, QVariantMap info);
  void scanDirectory(QString task_id, QString path_type, int scan_type, QString path);
  // Answers directly with a bool instead of through a signal, unlike the void slots around it.
  bool testwriteable(QString path);
  void updatetemp(QString url, QString content, QString mime);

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

 private:
  void connectServices();
  service::StorageManager* storageManager() const;

  // A const copy taken at construction; nothing in the class can swap a peer afterwards.
  const Peers peers_;
};

}  // namespace native
