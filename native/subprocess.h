#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "subprocess" object: its signals are the page's "subprocess." events.
class Subprocess : public QObject {
  Q_OBJECT

 public:
  explicit Subprocess(QObject* parent);

 signals:
  void oncall();
};

}  // namespace native
