/*
 * Compares the lower-cased scheme, so "HTTPS" passes too, and refuses any invalid address.
 */
#include "base/external_url.h"

#include <QUrl>

namespace base {

bool IsOpenableOutside(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

}  // namespace base
