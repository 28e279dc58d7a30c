/*
 * Builds multipart form uploads of user feedback and of statistics, each carrying a zip of a log
 * copy from the log manager, and posts them through this manager's own network access manager.
 * Requests arrive as the sendFeedback and sendStatis signals, which the constructor connects to
 * their handlers. Each handler checks that both peers are present, builds the body and hands it to
 * post, which parents the body to the reply. When the reply finishes, handleUploadFinished empties
 * the matching log only on a network success with a 2xx status. setUrlManager must be called
 * before the first request, or the handlers return without uploading.
 */
#include "service/feedback_manager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "base/required_peer.h"
#include "base/system_info.h"
#include "base/zip.h"
#include "service/log_manager.h"
#include "service/url_manager.h"

namespace service {

namespace {

// One plain form field: the disposition names the field and the body is the raw bytes, so the name
// "title" gives form-data; name="title".
QHttpPart textPart(const QString& name, const QByteArray& body) {
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QStringLiteral("form-data; name=\"%1\"").arg(name));
  part.setBody(body);
  return part;
}

// The zip archive of a log copy, as a streamed part owned by body; null when the
// archive cannot be made or opened.
QFile* openArchive(const QString& copy, const QString& archive_path, QHttpMultiPart* body) {
  // A false result from base::Zip means there is no archive, so nothing is opened.
  if (!base::Zip(archive_path, copy)) {
    return nullptr;
  }
  // Parented to body, the file goes wherever the body goes, and once post reparents the body, it
  // goes with the reply.
  auto* archive = new QFile(archive_path, body);
  if (!archive->open(QIODevice::ReadOnly)) {
    delete archive;
    return nullptr;
  }
  return archive;
}

}  // namespace

FeedbackManager::FeedbackManager(LogManager* log_manager)
    : QObject(nullptr), log_manager_(log_manager), network_(new QNetworkAccessManager(this)) {
  setObjectName(QStringLiteral("feedback_manager"));
  // The result is not acted on here; each handler repeats the check, so a missing peer only stops
  // uploads.
  base::HasPeer(log_manager_, "FeedbackManager", "log manager");
  // Both connections use automatic connection, so a signal emitted on another thread is queued and
  // its handler runs on this object's thread.
  connect(this, &FeedbackManager::sendFeedback, this, &FeedbackManager::handleSendFeedback);
  connect(this, &FeedbackManager::sendStatis, this, &FeedbackManager::handleSendStatis);
}

// The network access manager is a child and takes its replies, and their bodies, along.
FeedbackManager::~FeedbackManager() = default;

// Not owned; both handlers refuse to upload while it is null.
void FeedbackManager::setUrlManager(UrlManager* url_manager) {
  url_manager_ = url_manager;
}

void FeedbackManager::handleSendFeedback(QVariantMap info) {
  if (!base::HasPeer(log_manager_, "FeedbackManager", "log manager") ||
      !base::HasPeer(url_manager_, "FeedbackManager", "URL manager")) {
    return;
  }
  const QString contact = info.value(QStringLiteral("contact")).toString();
  const QString content = info.value(QStringLiteral("content")).toString();
  const QString cookie = info.value(QStringLiteral("cookie")).toString();
  const QString resolution = info.value(QStringLiteral("resolution")).toString();
  const QString title = info.value(QStringLiteral("title")).toString();
  const QString url = info.value(QStringLiteral("url")).toString();
  // The page's cookie and log go only to the service's own addresses.
  if (!url_manager_->hasUrl(url)) {
    qCritical() << "[FeedbackManager]::sendFeedback() refused an address outside the URL table:" << url;
    return;
  }

  // The body is owned here until post reparents it, so each early return below must delete it.
  auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  body->append(textPart(QStringLiteral("title"), title.toUtf8()));
  body->append(textPart(QStringLiteral("resolution"), resolution.toUtf8()));
  body->append(textPart(QStringLiteral("contact"), contact.toUtf8()));
  body->append(textPart(QStringLiteral("content"), content.toUtf8()));
  body->append(textPart(QStringLiteral("osVersion"), base::GetDistribDescription().toUtf8()));
  body->append(textPart(QStringLiteral("clientVersion"), QByteArrayLiteral("1.0.0")));
  body->append(textPart(QStringLiteral("cpu"), base::GetCPUModelName().toUtf8()));

  QHttpPart file_part;
  file_part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
  file_part.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data;name=\"file\";filename=\"log.zip\""));
  // The archive sits beside the copy: a copy at P is zipped to P.zip.
  const QString copy = log_manager_->getLogUploadFile();
  const QString archive_path = copy + QStringLiteral(".zip");
  QFile* archive = openArchive(copy, archive_path, body);
  if (!archive) {
    qCritical() << "[FeedbackManager]::sendFeedback() failed to create zip file" << archive_path;
    // Deleting the body also discards the text parts already appended.
    delete body;
    return;
  }
  // The archive is streamed from the open file rather than read into memory.
  file_part.setBodyDevice(archive);
  body->append(file_part);
  post(url, cookie, body, UploadKind::kFeedback);
}

void FeedbackManager::handleSendStatis(QString cookie) {
  if (!base::HasPeer(log_manager_, "FeedbackManager", "log manager") ||
      !base::HasPeer(url_manager_, "FeedbackManager", "URL manager")) {
    return;
  }
  const QString copy = log_manager_->getStatisUploadFile();
  // A missing copy also reads as size 0, so it too is skipped before any body is built.
  if (QFileInfo(copy).size() == 0) {
    qWarning() << "[FeedbackManager]::handleSendStatis() statis file is empty";
    return;
  }
  auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart file_part;
  file_part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
  file_part.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"file\"; filename=\"statis.zip\""));
  const QString archive_path = copy + QStringLiteral(".zip");
  QFile* archive = openArchive(copy, archive_path, body);
  if (!archive) {
    qCritical() << "[FeedbackManager]::sendStatis() failed to create zip file" << archive_path;
    delete body;
    return;
  }
  file_part.setBodyDevice(archive);
  body->append(file_part);
  post(url_manager_->getUrl(QStringLiteral("statis")), cookie, body, UploadKind::kStatis);
  // Emitted once the request has been started, not when it completes; an empty file or a failed
  // zip emits nothing.
  emit onSendStatis();
}

void FeedbackManager::post(const QString& url, const QString& cookie, QHttpMultiPart* body, UploadKind kind) {
  QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
  // The header is set even when the cookie is empty.
  request.setRawHeader(QByteArrayLiteral("Cookie"), cookie.toUtf8());
  QNetworkReply* reply = network_->post(request, body);
  // The body must outlive the upload: it goes with the reply.
  body->setParent(reply);
  // The lambda captures kind so that the finish handler knows which log to empty; with this as
  // context, the connection goes away if the manager is destroyed.
  connect(reply, &QNetworkReply::finished, this, [this, reply, kind] { handleUploadFinished(reply, kind); });
}

void FeedbackManager::handleUploadFinished(QNetworkReply* reply, UploadKind kind) {
  // Deletion is only scheduled, so the reply stays valid below; deleting it later also deletes the
  // body and archive parented to it.
  reply->deleteLater();
  // A reply with no HTTP status, such as a failed connection, gives 0 and fails the range check;
  // 204 passes, while 302 and 404 fail.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    qWarning() << "[FeedbackManager] upload failed, the log is kept:" << reply->url().toString()
               << reply->errorString();
    return;
  }
  if (kind == UploadKind::kFeedback) {
    // Only a successful upload empties its own log: feedback empties the page log, anything else
    // the statistics log.
    log_manager_->truncateLog();
  } else {
    log_manager_->truncateStatis();
  }
}

}  // namespace service
