#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "browser" object: its signals are the page's "browser." events.
class Browser : public QObject {
  Q_OBJECT

 public:
  explicit Browser(QObject* parent);

 signals:
  void onappcommand(int cmd);
  void onescape();
};

}  // namespace native
