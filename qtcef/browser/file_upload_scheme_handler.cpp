/*
 * Carries out a picture upload for the page. start reads the endpoint, cookie and path from the
 * request's query, builds a multipart body from the file, posts it through the given network
 * manager and creates a handler object owned by the reply. When the reply finishes, handleFinished
 * answers the page's job with the reply's body and content type, or fails it. The job is held
 * through a QPointer because the page may drop it while the transfer runs.
 */
#include "qtcef/browser/file_upload_scheme_handler.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

#include "base/file_util.h"

namespace qtcef {

const char FileUploadSchemeHandler::kBoundary[] = "0xKhTmLbOuNdArY-0EACC579-4631-4F5D-AC62-21DF87C1674B";

QUrl FileUploadSchemeHandler::loggableUrl(const QUrl& url) {
  if (!url.hasQuery()) {
    return url;
  }
  QUrl shown(url);
  // The query is rebuilt from its fully encoded form so that other values keep their encoding;
  // every cookie item is removed, repeated ones included.
  QUrlQuery query(url.query(QUrl::FullyEncoded));
  query.removeAllQueryItems(QStringLiteral("cookie"));
  shown.setQuery(query);
  return shown;
}

QByteArray FileUploadSchemeHandler::multipartBody(const QString& path, const QByteArray& content) {
  const QByteArray crlf("\r\n");
  QByteArray body;
  body.reserve(content.size() + 256);
  body += "--" + QByteArray(kBoundary) + crlf;
  // Only the part after the last slash becomes the filename; a path without a slash gives
  // lastIndexOf -1, so 0 is used and the whole path is kept.
  body += "Content-Disposition: form-data;name=\"pic\";filename=\"" + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8() +
          "\"" + crlf;
  body += "Content-Type:image/" + file_util::GetFileSuffix(path).toUtf8() + crlf + crlf;
  body += content;
  body += crlf + "--" + QByteArray(kBoundary) + "--" + crlf;
  return body;
}

void FileUploadSchemeHandler::start(QWebEngineUrlRequestJob* job, QNetworkAccessManager* network) {
  const QUrl url = job->requestUrl();
  qDebug() << "Process Request()" << loggableUrl(url);

  // Split before decoding, so that an encoded "&" or "=" stays inside its value.
  const QUrlQuery query(url.query(QUrl::FullyEncoded));
  const QString endpoint_key = QStringLiteral("url");
  const QString cookie_key = QStringLiteral("cookie");
  const QString path_key = QStringLiteral("path");
  if (!query.hasQueryItem(endpoint_key) || !query.hasQueryItem(cookie_key) || !query.hasQueryItem(path_key)) {
    qWarning() << "[FileUploadSchemeHandler]::ProcessRequest() incomplete request:" << loggableUrl(url);
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  // Only the first value counts when a key repeats; the hasQueryItem check above ensures the list
  // is not empty.
  const QUrl endpoint(query.allQueryItemValues(endpoint_key, QUrl::FullyDecoded).constFirst());
  // Any other scheme, including an empty one from a relative or malformed url, fails the job
  // before the file is read.
  if (endpoint.scheme() != QLatin1String("http") && endpoint.scheme() != QLatin1String("https")) {
    qWarning() << "[FileUploadSchemeHandler]::ProcessRequest() not an HTTP endpoint:" << endpoint;
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  const QString cookie = query.allQueryItemValues(cookie_key, QUrl::FullyDecoded).constFirst();
  const QString path = query.allQueryItemValues(path_key, QUrl::FullyDecoded).constFirst();

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning() << "[FileUploadSchemeHandler]::ProcessRequest() failed to open" << path;
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The whole file is read into memory and copied into the body before the post starts.
  const QByteArray body = multipartBody(path, file.readAll());
  file.close();

  QNetworkRequest request(endpoint);
  request.setRawHeader("Cookie", cookie.toUtf8());
  request.setRawHeader("Content-Type", QByteArray("multipart/form-data;boundary=") + kBoundary);
  QNetworkReply* reply = network->post(request, body);
  // The handler is the reply's child, so it goes when handleFinished schedules the reply's
  // deletion.
  new FileUploadSchemeHandler(job, reply);
}

FileUploadSchemeHandler::FileUploadSchemeHandler(QWebEngineUrlRequestJob* job, QNetworkReply* reply)
    : QObject(reply), job_(job), reply_(reply) {
  connect(reply_, &QNetworkReply::finished, this, &FileUploadSchemeHandler::handleFinished);
}

void FileUploadSchemeHandler::handleFinished() {
  qDebug() << "[FileUploadSchemeHandler]::OnUploadCompleted()";
  // The upload object is the reply's child: both go once the page has its answer.
  reply_->deleteLater();
  if (!job_) {
    return;
  }
  // A transfer that never reached the endpoint (no connection, a refused certificate)
  // fails the page's request; any answer of the endpoint, errors included, is passed on.
  if (reply_->error() != QNetworkReply::NoError &&
      !reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    qWarning() << "[FileUploadSchemeHandler] upload failed:" << reply_->errorString();
    job_->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  QByteArray mime = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  if (mime.isEmpty()) {
    mime = QByteArrayLiteral("application/json");
  }
  // The buffer is the job's child, so it stays alive while the engine reads from it and goes away
  // with the job.
  auto* buffer = new QBuffer(job_);
  buffer->setData(reply_->readAll());
  buffer->open(QIODevice::ReadOnly);
  job_->reply(mime, buffer);
}

}  // namespace qtcef
