#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "app" object: its signals are the page's "app." events.
class App : public QObject {
  Q_OBJECT

 public:
  App(QObject* parent, const Peers& peers);

 signals:
  void onchooseColorResult(QString element_id, int red, int green, int blue);
  void onexitmessage();
  void onforegroundpreinstance();
  void onmusicdiscern();
  void onmusicdiscern3();
  void onnetstatus(bool is_online);
  void onplaylocalmusic(QString media_path);
  void onqueryskinpackets(QVariantMap skins);
  void onSaveFileDialog(QString keyword, int err, QString path);
  void onSelectFileAndDir();
  void onselectsystemfile(bool ok, QString keyword, QString new_path);
  void onSelectFileLimitCount(QString keyword, int ok, QVariantList files);
  void onsendstatis();
  void ontaskbarrestart();
  void ontestproxy();
  void onwebmessage(QString msg);
 private:
  void connectSignals();

  const Peers peers_;
};

}  // namespace native
