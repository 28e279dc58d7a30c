#include "tests/webhost/test_scheme_handler.h"

#include <QWebEngineUrlRequestJob>

namespace tests {

TestSchemeHandler::TestSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void TestSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString path = url.path();
  if (url.host() == QLatin1String("vireola") && path.startsWith(QLatin1String("/test/")) &&
      !path.contains(QLatin1String(".."))) {
    // mid(5) drops "/test", so "/test/bridge.html" maps to ":/webhost-test/bridge.html".
    if (!qtcef::SchemeHandler::serveLocalFile(job, QStringLiteral(":/webhost-test") + path.mid(5))) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
    return;
  }
  program_handler_.requestStarted(job);
}

}  // namespace tests
