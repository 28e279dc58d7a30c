#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "proxy_handler" object: its signals are the page's "proxy_handler." events.
class ProxyHandler : public QObject {
  Q_OBJECT

 public:
  explicit ProxyHandler(QObject* parent);
};

}  // namespace native
