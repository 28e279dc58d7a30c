#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QVariantMap>

namespace service {

// The named service addresses that the page hands over at start. Written on the main
// thread, read from worker threads too, so every access holds mutex_.
class UrlManager : public QObject {
  Q_OBJECT

 public:
  UrlManager();

  void initUrls(const QVariantMap& urls);
  QString getUrl(const QString& name) const;
  // Whether url is one of the table's addresses, under any name.
  bool hasUrl(const QString& url) const;

 private:
  QHash<QString, QString> urls_;
  mutable QMutex mutex_;
};

}  // namespace service
