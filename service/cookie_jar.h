#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QWebEngineCookieStore;

namespace service {

// Synchronous cookie access for the page's bridge over the browser's one cookie store.
// The store reports its cookies only through signals, so the jar keeps a mirror of them
// (filled from the store at start and kept by its added and removed signals) and reads
// from it at once. Writes go to the store and into the mirror straight away, so that a
// read right after a write sees it. Cookies marked HttpOnly are kept from every read.
// Main thread only.
class CookieJar : public QObject {
  Q_OBJECT

 public:
  // The store is required.
  explicit CookieJar(QWebEngineCookieStore* store);
  ~CookieJar() override;

  // The first cookie named name that applies to the URL domain (longest path first),
  // or an empty text.
  QString getCookie(const QString& domain, const QString& name) const;
  // Every cookie that applies to the URL, name to value; of two with one name the later
  // in that order wins.
  QVariantMap getCookies(const QString& domain) const;
  // A session cookie for the host of the URL: no path of its own, neither secure nor
  // HttpOnly.
  void setCookie(const QString& domain, const QString& name, const QString& value);
  // Deletes the cookies named name of the URL; true in every case.
  bool removeCookie(const QString& domain, const QString& name);
  // Moving cookies between domains is not supported: only a debug line.
  void moveCookie(const QString& old_domain, const QString& new_domain, const QString& name);

 private slots:
  void handleCookieAdded(const QNetworkCookie& cookie);
  void handleCookieRemoved(const QNetworkCookie& cookie);

 private:
  // The readable cookies that apply to url, in the order a browser sends them.
  QList<QNetworkCookie> cookiesFor(const QUrl& url) const;
  void forget(const QNetworkCookie& cookie);

  QWebEngineCookieStore* store_;
  QList<QNetworkCookie> cookies_;
};

}  // namespace service
