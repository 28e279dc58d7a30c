#pragma once

#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace service {

// How both download paths ask a server for a file, so that they follow redirects and
// buffer the answer the same way:
// - redirects (absolute or relative Location) are followed by Qt itself, never from
//   https down to http, up to the given number of hops; one more makes the reply fail
//   with QNetworkReply::TooManyRedirectsError, and the body of a redirect answer never
//   reaches the reader;
// - a reply holds at most kReadBufferBytes that its reader has not taken yet, so that a
//   reader that falls behind slows the transfer down instead of letting the body pile
//   up in memory and arrive in one huge read.
class DownloadRequest {
 public:
  static constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

  // Points request at url and sets the redirect policy with its hop limit.
  static void prepare(QNetworkRequest* request, const QUrl& url, int max_redirects);
  // Sends a GET for request with the bounded read buffer.
  static QNetworkReply* get(QNetworkAccessManager* manager, const QNetworkRequest& request);
};

}  // namespace service
