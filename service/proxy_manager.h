#pragma once

#include <QObject>

class QNetworkProxy;

namespace service {

// Holds the program's network-proxy setting.
class ProxyManager : public QObject {
  Q_OBJECT

 public:
  ProxyManager();
  ~ProxyManager() override;

 private:
  QNetworkProxy* proxy_;
};

}  // namespace service
