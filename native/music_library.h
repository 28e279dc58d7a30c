#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "music_library" object: hands the page's library requests to the local
// music library, its SQL service and the metadata reader, and passes their answers on
// as the page's "music_library." events.
class MusicLibrary : public QObject {
  Q_OBJECT

 public:
  MusicLibrary(QObject* parent, const Peers& peers);

 public slots:
  void addLibrary(const QString& library_path, int song_limit);
  void execSql(const QString& id, const QString& statement);
  void execSql(const QString& id, const QStringList& statements);
  QString getLibraryPath(const QString& library_path);
  void observeLibrary(const QString& library_path);
  void queryLibraryVersion();
  void parseCueInfo(const QString& id, const QString& filepath, bool unused);
  void readMusicInfo(const QString& id, const QString& filepath, bool unused);
  void removeLibrary(const QString& library_path);
  void removeLibraryItems(const QVariantList& items);
  void removeObserveLibrary(const QString& library_path);

 signals:
  void onaddend(QVariantMap paths, int error, QString reason);
  void onaddprogress(QString path, int song_num, QString reason);
  void onexecsql(QVariantMap result);
  void onobserveLibrary();
  void onparsecueinfo(QString id, int err, QVariantMap info, QString reason);
  void onquerylibraryversion(QString current_version, QString last_version);
  void onreadmusicinfo(QString id, QString filepath, int err, QVariantMap info);
  void onremovelibrary(QString library_path, int error, QString reason);
  void onremovelibraryitems(QVariantMap reason);

 private:
  void connectServices();

  const Peers peers_;
};

}  // namespace native
