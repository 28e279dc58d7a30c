/*
 * Points a request at a URL with Qt's no-less-safe redirect policy and hop limit, then sends it as
 * a GET whose unread buffer is capped.
 */
#include "service/download_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace service {

void DownloadRequest::prepare(QNetworkRequest* request, const QUrl& url, int max_redirects) {
  request->setUrl(url);
  request->setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request->setMaximumRedirectsAllowed(max_redirects);
}

QNetworkReply* DownloadRequest::get(QNetworkAccessManager* manager, const QNetworkRequest& request) {
  QNetworkReply* reply = manager->get(request);
  // Set right after get() returns, before the event loop can deliver any data to the reply.
  reply->setReadBufferSize(kReadBufferBytes);
  return reply;
}

}  // namespace service
