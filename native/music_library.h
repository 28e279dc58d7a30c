#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "music_library" object: its signals are the page's "music_library." events.
class MusicLibrary : public QObject {
  Q_OBJECT

 public:
  explicit MusicLibrary(QObject* parent);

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
};

}  // namespace native
