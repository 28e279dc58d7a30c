#include "qtcef/browser/scheme_handler.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "base/text_file.h"

namespace qtcef {

namespace {

const char kSchemeName[] = "vireola";

// A path taken from a URL must stay inside the folder it is resolved against: no "." or
// ".." segment, no backslash, and no separator hidden by percent-encoding (which the
// engine does not resolve before the path reaches us).
bool isContainedPath(const QString& encoded, const QString& decoded) {
  if (encoded.contains(QLatin1String("%2f"), Qt::CaseInsensitive) ||
      encoded.contains(QLatin1String("%5c"), Qt::CaseInsensitive) || decoded.contains(QLatin1Char('\\'))) {
    return false;
  }
  const QStringList segments = decoded.split(QLatin1Char('/'));
  for (const QString& segment : segments) {
    if (segment == QLatin1String("..") || segment == QLatin1String(".")) {
      return false;
    }
  }
  return true;
}

void warnUnhandled(QWebEngineUrlRequestJob* job, const QUrl& url) {
  qWarning() << "[ShemeHandlerFactory] unhandled request:" << url;
  job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

}  // namespace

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

SchemeHandler::SchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

SchemeHandler::~SchemeHandler() = default;

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString host = url.host(QUrl::FullyDecoded);
  qDebug() << "[SchemeHandlerFactory]::Create(), url:" << url;

  if (url.scheme() != QLatin1String(kSchemeName)) {
    warnUnhandled(job, url);
    return;
  }
  if (host == QLatin1String("vireola")) {
    handleVireolaHost(job, url);
    return;
  }
  warnUnhandled(job, url);
}

void SchemeHandler::handleVireolaHost(QWebEngineUrlRequestJob* job, const QUrl& url) {
  if (!isContainedPath(url.path(QUrl::FullyEncoded), url.path(QUrl::FullyDecoded))) {
    qWarning() << "[SchemeHandlerFactory] refused path outside the web application:" << url;
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (!serveLocalFile(job, base::GetWebappResourcePath(url))) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
}

QByteArray SchemeHandler::mimeTypeForExtension(const QString& file_name) {
  const int dot = file_name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? file_name : file_name.mid(dot + 1);
  static const struct {
    const char* extension;
    const char* mime;
  } kMimeTypes[] = {
      {"css", "text/css"},       {"html", "text/html"},      {"js", "application/javascript"},
      {"less", "text/less"},     {"svg", "image/svg+xml"},   {"png", "image/png"},
      {"gif", "image/gif"},      {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
  };
  for (const auto& entry : kMimeTypes) {
    if (extension == QLatin1String(entry.extension)) {
      return QByteArray(entry.mime);
    }
  }
  return QByteArrayLiteral("application/octet-stream");
}

bool SchemeHandler::serveLocalFile(QWebEngineUrlRequestJob* job, const QString& path) {
  if (!QFile::exists(path)) {
    return false;
  }
  const QString file_name = QUrl(path).fileName(QUrl::FullyDecoded);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return false;
  }
  // The engine reads the body after this returns: the buffer lives as long as the job.
  auto* buffer = new QBuffer(job);
  buffer->setData(file.readAll());
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeTypeForExtension(file_name), buffer);
  return true;
}

}  // namespace qtcef
