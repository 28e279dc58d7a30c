#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "browser" object: the browser's cookies, read and written through the
// cookie jar, and a small store of texts per domain in the settings (group
// "NativeBrowser"), both shared by every web window and kept across restarts.
class Browser : public QObject {
  Q_OBJECT

 public:
  // Uses the peers' cookie jar and settings manager.
  Browser(QObject* parent, const Peers& peers);

 public slots:
  QString getCookie(const QString& domain, const QString& name);
  QVariantMap getCookies(const QString& domain);
  void moveCookie(const QString& old_domain, const QString& new_domain, const QString& name);
  bool removeCookie(const QString& domain, const QString& name);
  void setCookie(const QString& domain, const QString& name, const QString& value);
  // The stored text, or "null" when there is none.
  QString getLocalStorage(const QString& domain);
  void setLocalStorage(const QString& domain, const QString& value);

 signals:
  void onappcommand(int cmd);
  void onescape();

 private:
  const Peers peers_;
};

}  // namespace native
