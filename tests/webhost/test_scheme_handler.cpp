#include "tests/webhost/test_scheme_handler.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tests {

void registerTestScheme() {
  QWebEngineUrlScheme scheme("vireola");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

TestSchemeHandler::TestSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void TestSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() == QLatin1String("native")) {
    const QString name = url.path().mid(1);
    const QString args = QUrlQuery(url).queryItemValue(QStringLiteral("args"), QUrl::FullyDecoded);
    QJsonObject answer;
    if (args == QLatin1String("[\"fail\"]")) {
      answer = {{"ok", false}, {"error", QStringLiteral("Argument 0 should be a string")}};
    } else {
      answer = {{"ok", true}, {"value", name + QLatin1Char(' ') + args}};
    }
    auto* body = new QBuffer(job);
    body->setData(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    job->reply("application/json", body);
    return;
  }
  QString path = url.path();
  const QString resource = path.startsWith(QLatin1String("/test/")) ? QStringLiteral(":/webhost-test") + path.mid(5)
                                                                      : QStringLiteral(":/webapp") + path;
  auto* file = new QFile(resource, job);
  if (url.host() != QLatin1String("vireola") || !file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  job->reply(QMimeDatabase().mimeTypeForFile(resource).name().toUtf8(), file);
}

}  // namespace tests
