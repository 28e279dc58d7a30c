#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "tray_icon" object: its signals are the page's "tray_icon." events.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  explicit TrayIcon(QObject* parent);

 signals:
  void onclick();
  void onrightclick();
};

}  // namespace native
