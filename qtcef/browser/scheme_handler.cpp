/*
 * Answers requests on the program's custom scheme for a Qt WebEngine profile.
 * RegisterCustomSchemes declares the scheme, installOn puts a single SchemeHandler on a profile,
 * and requestStarted checks each job's initiator and then routes it by host to a handler.
 * File-backed answers end in serveLocalFile, which reads the whole file into a QBuffer owned by
 * the job. Slow storage work goes through serveLater, which runs it on a worker thread and answers
 * on the handler's thread. Covers, scaled images and temporary copies are reached only through
 * storage_, which points at the built-in storage-manager adapter unless setStorage replaced it.
 */
#include "qtcef/browser/scheme_handler.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtConcurrent/QtConcurrentRun>

#include "base/text_file.h"
#include "qtcef/browser/file_upload_scheme_handler.h"
#include "qtcef/browser/scheme_storage.h"

namespace qtcef {

namespace {

// The scheme's name. requestStarted also compares the initiator's scheme against it, so renaming
// it changes which pages may use the scheme at all.
const char kSchemeName[] = "vireola";
// Skin paths must start with this prefix. It is cut off, and the rest is put into
// kSkinResourcePattern, so "/default/a.css" becomes ":/webapp/style/skin/a.css".
const char kSkinPathPrefix[] = "/default";
const char kSkinResourcePattern[] = ":/webapp/style/skin%1";
// Paths under this prefix are routed before the containment check. They rely on
// handleTempStorage's own check of the file name instead.
const char kTempStoragePath[] = "/storage/local";

// A path taken from a URL must stay inside the folder it is resolved against: no "." or
// ".." segment, no backslash, and no separator hidden by percent-encoding (which the
// engine does not resolve before the path reaches us).
bool isContainedPath(const QString& encoded, const QString& decoded) {
  // The encoded path is searched for "%2f" and "%5c" in either case, and the decoded path for a
  // literal backslash. The image host passes an empty encoded text, so only the decoded checks
  // apply there.
  if (encoded.contains(QLatin1String("%2f"), Qt::CaseInsensitive) ||
      encoded.contains(QLatin1String("%5c"), Qt::CaseInsensitive) || decoded.contains(QLatin1Char('\\'))) {
    return false;
  }
  // Leading or doubled slashes give empty segments, which pass. For example, "/a/../b" splits into
  // "", "a", "..", "b" and is refused at "..".
  const QStringList segments = decoded.split(QLatin1Char('/'));
  for (const QString& segment : segments) {
    if (segment == QLatin1String("..") || segment == QLatin1String(".")) {
      return false;
    }
  }
  return true;
}

// Fails with UrlNotFound. This covers other schemes, unknown hosts, skin paths without the prefix,
// covers not cached yet and helper names that are not known.
void warnUnhandled(QWebEngineUrlRequestJob* job, const QUrl& url) {
  qWarning() << "[ShemeHandlerFactory] unhandled request:" << FileUploadSchemeHandler::loggableUrl(url);
  job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

// Uses RequestDenied rather than warnUnhandled's UrlNotFound, which marks a path rejected by the
// containment or name checks.
void refuse(QWebEngineUrlRequestJob* job, const QUrl& url) {
  qWarning() << "[SchemeHandlerFactory] refused path outside its folder:" << FileUploadSchemeHandler::loggableUrl(url);
  job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

}  // namespace

// Returns early when a scheme of this name is already registered, so repeated calls register it
// only once. Host syntax makes the URL's host the selector that requestStarted switches on.
void RegisterCustomSchemes() {
  if (!QWebEngineUrlScheme::schemeByName(kSchemeName).name().isEmpty()) {
    return;
  }
  QWebEngineUrlScheme scheme(kSchemeName);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

SchemeHandler::SchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), network_(new QNetworkAccessManager(this)) {}

SchemeHandler::~SchemeHandler() = default;

// Reuses the handler already installed for the scheme on this profile when it is a SchemeHandler,
// so a second call for the same profile returns the same object. A new handler is parented to the
// profile, which owns it.
SchemeHandler* SchemeHandler::installOn(QWebEngineProfile* profile) {
  const QByteArray scheme(kSchemeName);
  if (auto* installed = qobject_cast<SchemeHandler*>(
          const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(scheme)))) {
    return installed;
  }
  auto* handler = new SchemeHandler(profile);
  profile->installUrlSchemeHandler(scheme, handler);
  return handler;
}

// Reaches only the built-in adapter. A replacement set through setStorage never sees this pointer.
void SchemeHandler::setStorageManager(service::StorageManager* storage) {
  storage_manager_.setStorageManager(storage);
}

// A null argument falls back to the built-in adapter, so storage_ itself is never null.
void SchemeHandler::setStorage(SchemeStorage* storage) {
  storage_ = storage ? storage : &storage_manager_;
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString host = url.host(QUrl::FullyDecoded);
  // An upload's address carries the user's cookie, which stays out of the log.
  qDebug() << "[SchemeHandlerFactory]::Create(), url:" << FileUploadSchemeHandler::loggableUrl(url);

  // The scheme serves the program's own pages (and navigations the program starts). A
  // remote page must not read local files, upload them with the user's cookie or have
  // tokens made with the program's keys.
  const QUrl initiator = job->initiator();
  // An empty initiator passes, as does one on this scheme. A job started by an https page, for
  // example, is failed with RequestDenied before its host is even looked at.
  if (!initiator.isEmpty() && initiator.scheme() != QLatin1String(kSchemeName)) {
    qWarning() << "[SchemeHandlerFactory] refused request of" << initiator << "for"
               << FileUploadSchemeHandler::loggableUrl(url);
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }

  // Jobs on any other scheme are failed as unhandled rather than routed by host.
  if (url.scheme() != QLatin1String(kSchemeName)) {
    warnUnhandled(job, url);
  } else if (host == QLatin1String("vireola")) {
    handleVireolaHost(job, url);
  } else if (host == QLatin1String("skin")) {
    handleSkinHost(job, url);
  } else if (host == QLatin1String("cache")) {
    handleCacheHost(job, url);
  } else if (host == QLatin1String("image")) {
    handleImageHost(job, url);
  } else if (host == QLatin1String("upload")) {
    FileUploadSchemeHandler::start(job, network_);
  } else if (host == QLatin1String("native")) {
    handleNativeHost(job, url);
  } else {
    warnUnhandled(job, url);
  }
}

void SchemeHandler::handleVireolaHost(QWebEngineUrlRequestJob* job, const QUrl& url) {
  if (url.path(QUrl::FullyDecoded).startsWith(QLatin1String(kTempStoragePath))) {
    handleTempStorage(job, url);
    return;
  }
  if (!isContainedPath(url.path(QUrl::FullyEncoded), url.path(QUrl::FullyDecoded))) {
    refuse(job, url);
    return;
  }
  // serveLocalFile leaves the job unanswered when it returns false, so the job must be failed here
  // or it would never complete.
  if (!serveLocalFile(job, base::GetWebappResourcePath(url))) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
}

void SchemeHandler::handleTempStorage(QWebEngineUrlRequestJob* job, const QUrl& url) {
  // The page writes the query as "file=" followed by the stored file's name.
  const QString name = url.query(QUrl::PrettyDecoded).mid(5);
  // The query's first five characters, the length of "file=", are skipped. A query of five or
  // fewer characters therefore leaves an empty name. "." and ".." would name the storage folder or
  // its parent, so all three are refused.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
    refuse(job, url);
    return;
  }
  // Copying storage_ into a local means the worker captures the pointer value, not the handler. A
  // later setStorage does not change the storage this job uses.
  SchemeStorage* storage = storage_;
  // The empty on_empty means a missing copy fails the job without a warning of its own.
  serveLater(job, [storage, name] { return storage->copyTempFile(name); }, [] {});
}

void SchemeHandler::handleSkinHost(QWebEngineUrlRequestJob* job, const QUrl& url) {
  const QString path = url.path(QUrl::FullyDecoded);
  if (!path.startsWith(QLatin1String(kSkinPathPrefix))) {
    warnUnhandled(job, url);
    return;
  }
  if (!isContainedPath(url.path(QUrl::FullyEncoded), path)) {
    refuse(job, url);
    return;
  }
  // sizeof counts the terminating zero, hence the minus one: 9 - 1 = 8 characters of "/default"
  // are dropped, leaving the path's own leading slash.
  const QString rest = path.mid(static_cast<int>(sizeof(kSkinPathPrefix)) - 1);
  if (!serveLocalFile(job, QString::fromLatin1(kSkinResourcePattern).arg(rest))) {
    qWarning() << "[SchemeHandlerFactory] Cannot serve from qrc:" << rest;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
}

void SchemeHandler::handleCacheHost(QWebEngineUrlRequestJob* job, const QUrl& url) {
  // The cover's file is named by a digest of the whole address, so the address chooses
  // no path of its own.
  const QString path = storage_->getAlbumCover(url.toString());
  // An empty path means the cover is not cached yet. The job fails as not found instead of waiting
  // for the download.
  if (path.isEmpty()) {
    warnUnhandled(job, url);
    return;
  }
  if (!serveLocalFile(job, path)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
}

void SchemeHandler::handleImageHost(QWebEngineUrlRequestJob* job, const QUrl& url) {
  // Split before decoding, so that an encoded "&" stays inside the picture's path.
  const QUrlQuery query(url.query(QUrl::FullyEncoded));
  const QStringList paths = query.allQueryItemValues(QStringLiteral("path"), QUrl::FullyDecoded);
  // Exactly one value is required: a missing "path" item or two of them both fail the job as
  // UrlInvalid. Width and height follow the same rule.
  if (paths.size() != 1) {
    qWarning() << "[SchemeHandlerFactory]::Create() path is null";
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  const QStringList widths = query.allQueryItemValues(QStringLiteral("width"), QUrl::FullyDecoded);
  if (widths.size() != 1) {
    qWarning() << "[SchemeHandlerFactory]::Create() width is null";
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  const QStringList heights = query.allQueryItemValues(QStringLiteral("height"), QUrl::FullyDecoded);
  if (heights.size() != 1) {
    qWarning() << "[SchemeHandlerFactory]::Create() height is null";
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  const QStringList scale_types = query.allQueryItemValues(QStringLiteral("scale_type"), QUrl::FullyDecoded);
  // scale_type stays 1 when the item is absent or repeated. toInt gives 0 for non-numeric text, as
  // it also does for width and height below.
  int scale_type = 1;
  if (scale_types.size() == 1) {
    scale_type = scale_types.constFirst().toInt();
  } else {
    qWarning() << "[SchemeHandlerFactory]::Create() scale type is null";
  }
  // The image host scales any local picture the page names, so the path is absolute by
  // design; it must still be a plain one.
  const QString path = paths.constFirst();
  // With an empty encoded text, only a backslash or a "." or ".." segment refuses the path. An
  // absolute path such as "/home/u/p.jpg" passes.
  if (!isContainedPath(QString(), path)) {
    refuse(job, url);
    return;
  }
  const int width = widths.constFirst().toInt();
  const int height = heights.constFirst().toInt();
  SchemeStorage* storage = storage_;
  // The worker returns the scaled file's path. An empty result logs the source path and then fails
  // the job.
  serveLater(
      job, [storage, path, width, height, scale_type] { return storage->scaleImage(path, width, height, scale_type); },
      [path] { qWarning() << "[SchemeHandlerFactory]::Create() Failed to scale image:" << path; });
}

void SchemeHandler::handleNativeHost(QWebEngineUrlRequestJob* job, const QUrl& url) {
  const QString name = url.path(QUrl::FullyDecoded).mid(1);
  const QUrlQuery query(url.query(QUrl::FullyEncoded));
  const QJsonDocument arguments =
      QJsonDocument::fromJson(query.queryItemValue(QStringLiteral("args"), QUrl::FullyDecoded).toUtf8());
  QString value;
  QString exception;
  // A missing or malformed "args" gives an empty array(), so a known helper answers with its
  // argument-count exception rather than failing the job. An unknown name fails the job as
  // unhandled.
  if (!sync_methods_.execute(name, arguments.array(), &value, &exception)) {
    warnUnhandled(job, url);
    return;
  }
  // The engine gives a scheme's answer no status of its own, so the outcome travels in
  // the body.
  QJsonObject answer;
  // A success answers, for example, {"ok":true,"value":"..."}, and an exception answers
  // {"ok":false,"error":"Argument 0 should be a string"}.
  answer.insert(QStringLiteral("ok"), exception.isEmpty());
  if (exception.isEmpty()) {
    answer.insert(QStringLiteral("value"), value);
  } else {
    answer.insert(QStringLiteral("error"), exception);
  }
  // Parented to the job like serveLocalFile's buffer, so the body stays readable for as long as
  // the job exists.
  auto* buffer = new QBuffer(job);
  buffer->setData(QJsonDocument(answer).toJson(QJsonDocument::Compact));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArrayLiteral("application/json"), buffer);
}

// The watcher is parented to the handler, so its finished slot runs on the handler's thread. The
// QPointer becomes null if the engine destroys the job while the work runs, and the result is then
// dropped.
template <typename Work, typename OnEmpty>
void SchemeHandler::serveLater(QWebEngineUrlRequestJob* job, Work work, OnEmpty on_empty) {
  QPointer<QWebEngineUrlRequestJob> guarded(job);
  auto* watcher = new QFutureWatcher<QString>(this);
  connect(watcher, &QFutureWatcher<QString>::finished, this, [watcher, guarded, on_empty] {
    const QString path = watcher->result();
    // Uses deleteLater rather than delete because the watcher is still emitting finished while
    // this slot runs.
    watcher->deleteLater();
    if (path.isEmpty()) {
      on_empty();
    }
    // For an empty path, on_empty has already run and serveLocalFile returns false, so the job is
    // failed with UrlNotFound.
    if (guarded && !serveLocalFile(guarded, path)) {
      guarded->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
  });
  // QtConcurrent runs a copy of work on its thread pool. The callers' work captures only the
  // storage pointer and copied values, never the handler.
  watcher->setFuture(QtConcurrent::run(work));
}

QByteArray SchemeHandler::mimeTypeForExtension(const QString& file_name) {
  const int dot = file_name.lastIndexOf(QLatin1Char('.'));
  // With no dot, the whole name is compared as the extension, so "css" alone maps to text/css.
  // "a.tar.gz" is looked up as "gz" and falls through to application/octet-stream.
  const QString extension = dot < 0 ? file_name : file_name.mid(dot + 1);
  static const struct {
    const char* extension;
    const char* mime;
  } kMimeTypes[] = {
      {"css", "text/css"},       {"html", "text/html"},      {"js", "application/javascript"},
      {"less", "text/less"},     {"svg", "image/svg+xml"},   {"png", "image/png"},
      {"gif", "image/gif"},      {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
  };
  // Linear, case-sensitive search over the nine entries, so "IMG.PNG" gets the default type.
  for (const auto& entry : kMimeTypes) {
    if (extension == QLatin1String(entry.extension)) {
      return QByteArray(entry.mime);
    }
  }
  return QByteArrayLiteral("application/octet-stream");
}

bool SchemeHandler::serveLocalFile(QWebEngineUrlRequestJob* job, const QString& path) {
  // QFile::exists and QFile also accept Qt resource paths beginning with ":", which the skin
  // host's paths are.
  if (path.isEmpty() || !QFile::exists(path)) {
    return false;
  }
  const QString file_name = QFileInfo(path).fileName();
  QFile file(path);
  // Unbuffered skips QFile's own buffer, since readAll takes the whole file in one go anyway.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return false;
  }
  // The engine reads the body after this returns: the buffer lives as long as the job.
  auto* buffer = new QBuffer(job);
  // The whole file is held in memory until the job is gone, so a large file costs its full size.
  buffer->setData(file.readAll());
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeTypeForExtension(file_name), buffer);
  return true;
}

}  // namespace qtcef
