#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "app" object: ending and restarting the program, the page's settings and
// logs, the URL table, autostart and the default-player registration, feedback and
// statistics uploads, the native dialogs and the network state. Its signals are the
// page's "app." events. The methods the page calls but this client does not carry out
// write a "TODO" debug line, as they always have.
class App : public QObject {
  Q_OBJECT

 public:
  // Uses the peers' signal hub, settings, URL table, log, process, D-Bus and feedback
  // managers.
  App(QObject* parent, const Peers& peers);

 public slots:
  void cancelAutoRun(const QString& name);
  void chooseColor(const QString& element_id, const QString& color);
  void daEvent(const QVariantList& events);
  void discernMusic();
  void exit();
  void exit(const QString& mode);
  void exit(const QString& mode, const QString& move_from, const QString& move_to, const QString& require_value);
  void forceExit();
  void getAppStartCommand();
  QString getAppStartType();
  bool getAutoRunState(const QString& name);
  QVariantMap getCooperation();
  QString getDefaultMusicPlayPath();
  QVariant getLocalConfig(const QString& group_name, const QString& key);
  void initConfig(const QVariantMap& options);
  void initUrls(const QVariantMap& url_info);
  bool isRegisterDefaultClient();
  // Switches the skin; the colour comes from options["btn_color"] ("h" in degrees, "s"
  // and "l" in per cent), invalid without it.
  bool loadSkinPackets(const QString& skin_type, const QString& skin_name, const QVariantMap& options);
  // Lists the compiled-in skins as "app.onqueryskinpackets" during the call.
  void querySkinPackets();
  void log(const QString& msg);
  void login(const QVariantMap& options);
  void openSaveFileDialog(const QString& keyword, const QString& title, const QString& filter,
                          const QString& filename);
  bool registerDefaultClient();
  void selectSystemDir(const QString& keyword, const QString& title, const QString& message, const QString& path);
  void selectSystemFileLimitCount(const QString& arg1, const QString& arg2, const QString& arg3,
                                  const QString& filter, int limit);
  void sendFeedback(const QVariantMap& info);
  void sendStatis(const QString& cookie);
  void setAutoRun(const QString& name, const QString& param);
  void setLocalConfig(const QString& group_name, const QString& key, const QVariant& value);
  void setThumbnail(const QVariantMap& conf);
  // True connects the network state to onnetstatus once, however often it is asked;
  // false disconnects it.
  void setWatchNetStatus(bool watch);
  void showProxySetting();
  void statis(const QString& msg);
  bool unRegisterDefaultClient();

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
  void restart(const QStringList& arguments);

  const Peers peers_;
  QMetaObject::Connection net_status_;
};

}  // namespace native
