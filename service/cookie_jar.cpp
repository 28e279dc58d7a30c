/*
 * Mirrors the browser cookie store in a list so the page's bridge can read cookies synchronously.
 * The store's added and removed signals drive forget and append on that list. Each write also
 * updates the list at once, in the form the store is expected to report, so the later signal
 * replaces that entry rather than duplicating it. Reads filter the list by simplified browser
 * rules for domain, path, secure scheme, expiry and HttpOnly, then order the result by path
 * length.
 */
#include "service/cookie_jar.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QWebEngineCookieStore>

#include <algorithm>

#include "base/required_peer.h"

namespace service {

namespace {

// A leading dot marks a domain cookie; dropping it lets ".example.com" and "example.com" count as
// one cookie.
QString bareDomain(const QString& domain) {
  return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

// Both name one stored cookie: the same name, domain and path.
bool sameCookie(const QNetworkCookie& a, const QNetworkCookie& b) {
  return a.name() == b.name() && bareDomain(a.domain()).compare(bareDomain(b.domain()), Qt::CaseInsensitive) == 0 &&
         a.path() == b.path();
}

bool domainMatches(const QString& cookie_domain, const QString& host) {
  const QString domain = cookie_domain.toLower();
  if (domain.startsWith(QLatin1Char('.'))) {
    // host must already be lowercase; e.g. ".example.com" matches "example.com" and
    // "a.example.com" but not "badexample.com", since the suffix includes the dot.
    return host == domain.mid(1) || host.endsWith(domain);
  }
  return host == domain;
}

bool pathMatches(const QString& cookie_path, const QString& request_path) {
  const QString path = cookie_path.isEmpty() ? QStringLiteral("/") : cookie_path;
  if (request_path == path) {
    return true;
  }
  // Example: "/docs" matches "/docs/a" but not "/docsx"; at() stays in range because a request
  // path that starts with path but differs from it is longer.
  return request_path.startsWith(path) &&
         (path.endsWith(QLatin1Char('/')) || request_path.at(path.size()) == QLatin1Char('/'));
}

// The path a cookie without one gets: the URL's path up to its last "/".
QString defaultPath(const QUrl& url) {
  const QString path = url.path();
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  // e.g. "/a/b/c" gives "/a/b", while "/a" (slash at index 0) and an empty path give "/".
  if (!path.startsWith(QLatin1Char('/')) || slash <= 0) {
    return QStringLiteral("/");
  }
  return path.left(slash);
}

}  // namespace

CookieJar::CookieJar(QWebEngineCookieStore* store) : QObject(nullptr), store_(store) {
  setObjectName(QStringLiteral("cookie_jar"));
  // Without a store nothing is connected or loaded, so the mirror starts empty and writes change
  // only the mirror.
  if (base::HasPeer(store_, "CookieJar", "cookie store")) {
    connect(store_, &QWebEngineCookieStore::cookieAdded, this, &CookieJar::handleCookieAdded);
    connect(store_, &QWebEngineCookieStore::cookieRemoved, this, &CookieJar::handleCookieRemoved);
    // Loading makes the store emit cookieAdded for every stored cookie, which fills the mirror.
    store_->loadAllCookies();
  }
}

CookieJar::~CookieJar() = default;

void CookieJar::handleCookieAdded(const QNetworkCookie& cookie) {
  // Removing the old entry first keeps one copy per name, domain and path; appending puts the
  // newest last, which the stable sort relies on.
  forget(cookie);
  cookies_.append(cookie);
}

void CookieJar::handleCookieRemoved(const QNetworkCookie& cookie) {
  forget(cookie);
}

void CookieJar::forget(const QNetworkCookie& cookie) {
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                [&cookie](const QNetworkCookie& kept) { return sameCookie(kept, cookie); }),
                 cookies_.end());
}

QList<QNetworkCookie> CookieJar::cookiesFor(const QUrl& url) const {
  QList<QNetworkCookie> found;
  const QString host = url.host(QUrl::FullyDecoded).toLower();
  // A domain string without a scheme, such as "example.com", parses as a path with no host and
  // reads nothing.
  if (host.isEmpty()) {
    return found;
  }
  const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
  const bool secure_scheme = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QNetworkCookie& cookie : cookies_) {
    if (cookie.isHttpOnly() || (cookie.isSecure() && !secure_scheme)) {
      continue;
    }
    if (!cookie.isSessionCookie() && cookie.expirationDate() < now) {
      continue;
    }
    if (domainMatches(cookie.domain(), host) && pathMatches(cookie.path(), path)) {
      found.append(cookie);
    }
  }
  // Longer paths first; among equal paths, the older cookie first.
  std::stable_sort(found.begin(), found.end(), [](const QNetworkCookie& a, const QNetworkCookie& b) {
    return a.path().size() > b.path().size();
  });
  return found;
}

QString CookieJar::getCookie(const QString& domain, const QString& name) const {
  const QByteArray wanted = name.toUtf8();
  for (const QNetworkCookie& cookie : cookiesFor(QUrl(domain, QUrl::TolerantMode))) {
    if (cookie.name() == wanted) {
      return QString::fromUtf8(cookie.value());
    }
  }
  return QString();
}

QVariantMap CookieJar::getCookies(const QString& domain) const {
  QVariantMap result;
  for (const QNetworkCookie& cookie : cookiesFor(QUrl(domain, QUrl::TolerantMode))) {
    // Later entries overwrite earlier ones of the same name, so among equal names the
    // shortest-path, then newest, cookie wins.
    result.insert(QString::fromUtf8(cookie.name()), QString::fromUtf8(cookie.value()));
  }
  return result;
}

void CookieJar::setCookie(const QString& domain, const QString& name, const QString& value) {
  const QUrl url(domain, QUrl::TolerantMode);
  QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
  const QString host = url.host(QUrl::FullyDecoded);
  cookie.setDomain(host);
  if (store_) {
    store_->setCookie(cookie, url);
  }
  // What the store will report back: a domain cookie (an address stays host-only) with
  // the URL's default path.
  QNetworkCookie expected = cookie;
  if (!host.isEmpty() && QHostAddress(host).isNull()) {
    expected.setDomain(QLatin1Char('.') + host);
  }
  expected.setPath(defaultPath(url));
  handleCookieAdded(expected);
}

bool CookieJar::removeCookie(const QString& domain, const QString& name) {
  const QUrl url(domain, QUrl::TolerantMode);
  const QByteArray wanted = name.toUtf8();
  if (store_) {
    store_->deleteCookie(QNetworkCookie(wanted), url);
  }
  // The store deletes every cookie of that name for the URL, HttpOnly ones too.
  const QString host = url.host(QUrl::FullyDecoded).toLower();
  const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                [&](const QNetworkCookie& cookie) {
                                  return cookie.name() == wanted && domainMatches(cookie.domain(), host) &&
                                         pathMatches(cookie.path(), path);
                                }),
                 cookies_.end());
  return true;
}

void CookieJar::moveCookie(const QString&, const QString&, const QString&) {
  qDebug() << "TODO [CookieJar]::moveCookie()";
}

}  // namespace service
