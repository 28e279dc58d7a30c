/*
 * Stores name-to-address pairs behind one mutex, so main-thread writes and worker-thread reads can
 * interleave.
 */
#include "service/url_manager.h"

#include <QMutexLocker>

#include <algorithm>

namespace service {

UrlManager::UrlManager() {
  setObjectName(QStringLiteral("url_manager"));
}

void UrlManager::initUrls(const QVariantMap& urls) {
  QMutexLocker lock(&mutex_);
  for (auto it = urls.constBegin(); it != urls.constEnd(); ++it) {
    // A name already present is overwritten; no name is ever removed.
    urls_.insert(it.key(), it.value().toString());
  }
}

QString UrlManager::getUrl(const QString& name) const {
  QMutexLocker lock(&mutex_);
  return urls_.value(name);
}

bool UrlManager::hasUrl(const QString& url) const {
  QMutexLocker lock(&mutex_);
  // An empty url never matches, even if a stored address is empty.
  return !url.isEmpty() && std::find(urls_.cbegin(), urls_.cend(), url) != urls_.cend();
}

}  // namespace service
