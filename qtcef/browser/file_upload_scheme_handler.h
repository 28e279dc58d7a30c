#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineUrlRequestJob;

namespace qtcef {

// One upload of a local picture that the page asks for with
// "vireola://upload?url=...&cookie=...&path=...": the file goes to the endpoint as a
// multipart POST, and the endpoint's reply answers the page's request once it is in.
class FileUploadSchemeHandler : public QObject {
  Q_OBJECT

 public:
  // Starts the upload that job asks for, or fails the job at once when the request is
  // incomplete or the file cannot be opened. The upload object deletes itself when the
  // transfer has ended; the job may go away before that.
  static void start(QWebEngineUrlRequestJob* job, QNetworkAccessManager* network);

  // The multipart body for the file at path with the given content.
  static QByteArray multipartBody(const QString& path, const QByteArray& content);

  // The address as it may be logged: without its cookie.
  static QUrl loggableUrl(const QUrl& url);

  static const char kBoundary[];

 private:
  FileUploadSchemeHandler(QWebEngineUrlRequestJob* job, QNetworkReply* reply);

  void handleFinished();

  QPointer<QWebEngineUrlRequestJob> job_;
  QNetworkReply* reply_;
};

}  // namespace qtcef
