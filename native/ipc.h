#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "ipc" object: its signals are the page's "ipc." events.
class IPC : public QObject {
  Q_OBJECT

 public:
  explicit IPC(QObject* parent);

 signals:
  void onipcmessagerecived();
};

}  // namespace native
