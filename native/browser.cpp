/*
 * Passes the page's cookie calls to the cookie jar and keeps one text per domain under the
 * settings group kStorageGroup. Without a cookie jar, reads return empty values, removal reports
 * true and writes do nothing. Without settings, reads give "null" and writes do nothing.
 */
#include "native/browser.h"

#include <QDebug>

#include "base/required_peer.h"

#include "service/cookie_jar.h"
#include "service/settings_manager.h"

namespace native {

namespace {

const char kStorageGroup[] = "NativeBrowser";

}  // namespace

Browser::Browser(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("browser"));
  // Checked only so that a missing peer is reported at construction, because each call rechecks
  // its pointer.
  base::HasPeer(peers_.cookieJar, "Browser", "cookie jar");
  base::HasPeer(peers_.settingsManager, "Browser", "settings manager");
}

QString Browser::getCookie(const QString& domain, const QString& name) {
  return peers_.cookieJar ? peers_.cookieJar->getCookie(domain, name) : QString();
}

QVariantMap Browser::getCookies(const QString& domain) {
  return peers_.cookieJar ? peers_.cookieJar->getCookies(domain) : QVariantMap();
}

void Browser::moveCookie(const QString& old_domain, const QString& new_domain, const QString& name) {
  if (peers_.cookieJar) {
    peers_.cookieJar->moveCookie(old_domain, new_domain, name);
  }
}

bool Browser::removeCookie(const QString& domain, const QString& name) {
  return peers_.cookieJar ? peers_.cookieJar->removeCookie(domain, name) : true;
}

void Browser::setCookie(const QString& domain, const QString& name, const QString& value) {
  if (peers_.cookieJar) {
    peers_.cookieJar->setCookie(domain, name, value);
  }
}

QString Browser::getLocalStorage(const QString& domain) {
  const QVariant value =
      peers_.settingsManager ? peers_.settingsManager->value(QLatin1String(kStorageGroup), domain) : QVariant();
  // An invalid value, whether from a missing entry or a missing settings manager, becomes the text
  // "null". Any stored value is returned as its string form.
  return value.isValid() ? value.toString() : QStringLiteral("null");
}

void Browser::setLocalStorage(const QString& domain, const QString& value) {
  if (peers_.settingsManager) {
    peers_.settingsManager->setValue(QLatin1String(kStorageGroup), domain, value);
  }
}

}  // namespace native
