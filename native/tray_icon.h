#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "tray_icon" object: shows, hides and dresses the program's one tray icon
// (every web window acts on the same icon) and forwards its clicks to the page.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  // peers: the tray icon it shows and dresses.
  TrayIcon(QObject* parent, const Peers& peers);

 public slots:
  void install();
  void popBalloon(const QVariantMap& options);
  // uri: a page URL of a picture among the compiled-in web application's files.
  void setIcon(const QString& uri);
  void setToolTip(const QString& tooltip);
  void uninstall();
  bool wasInstall();

 signals:
  void onclick();
  void onrightclick();

 private:
  // The tray icon, or null after a loud complaint.
  service::SystemTrayIcon* trayIcon() const;

  const Peers peers_;
};

}  // namespace native
