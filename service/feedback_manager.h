#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

namespace service {

class LogManager;
class UrlManager;

// Sends the user's feedback (with a zip of the page log's tail) and the page's
// statistics (a zip of the statistics log's tail) as multipart form uploads. Runs on a
// worker thread (the wiring place moves it there); requests come as signals. A log is
// emptied only once its upload has been answered with success, so that a failed upload
// loses nothing.
class FeedbackManager : public QObject {
  Q_OBJECT

 public:
  // The log manager makes and empties the log copies. Required, like the URL table.
  explicit FeedbackManager(LogManager* log_manager);
  ~FeedbackManager() override;

  // The URL table, which names the addresses uploads may go to (made after this
  // manager, so handed over later). Set before the first request.
  void setUrlManager(UrlManager* url_manager);

 signals:
  // info: "title", "resolution", "contact", "content", "url" (an address of the URL
  // table; any other is refused), "cookie".
  void sendFeedback(QVariantMap info);
  void sendStatis(QString cookie);
  // A statistics upload has been started.
  void onSendStatis();

 private slots:
  void handleSendFeedback(QVariantMap info);
  void handleSendStatis(QString cookie);

 private:
  enum class UploadKind { kFeedback, kStatis };
  void post(const QString& url, const QString& cookie, QHttpMultiPart* body, UploadKind kind);
  void handleUploadFinished(QNetworkReply* reply, UploadKind kind);

  LogManager* log_manager_;
  UrlManager* url_manager_ = nullptr;
  QNetworkAccessManager* network_;
};

}  // namespace service
