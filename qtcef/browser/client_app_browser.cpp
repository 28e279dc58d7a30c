#include "qtcef/browser/client_app_browser.h"

#include <QDir>
#include <QWebEngineProfile>

#include "qtcef/browser/scheme_handler.h"
#include "qtcef/common/xutils.h"

namespace qtcef {

const QStringList& ClientAppBrowser::schemeHostNames() {
  static const QStringList hosts = {
      QStringLiteral("cache"),   QStringLiteral("image"), QStringLiteral("localmusic"), QStringLiteral("native"),
      QStringLiteral("vireola"), QStringLiteral("skin"),  QStringLiteral("storage"),    QStringLiteral("upload"),
  };
  return hosts;
}

const QVector<ClientAppBrowser::CrossOriginEntry>& ClientAppBrowser::crossOriginWhitelist() {
  static const QVector<CrossOriginEntry> entries = {
      {QStringLiteral("http"), QStringLiteral("music.tarnvik.example")},
      {QStringLiteral("https"), QStringLiteral("music.tarnvik.example")},
      {QStringLiteral("https"), QStringLiteral("api.share-one.example")},
      {QStringLiteral("https"), QStringLiteral("open.share-two.example")},
      {QStringLiteral("https"), QStringLiteral("share-three.example")},
      {QStringLiteral("https"), QStringLiteral("graph.share-four.example")},
      {QStringLiteral("https"), QStringLiteral("graph.share-five.example")},
      {QStringLiteral("https"), QStringLiteral("api.share-four.example")},
      {QStringLiteral("http"), QStringLiteral("media.tarnvik.example")},
      {QStringLiteral("http"), QStringLiteral("engine-project.example")},
      {QStringLiteral("https"), QStringLiteral("open.messenger.example")},
  };
  return entries;
}

QByteArrayList ClientAppBrowser::commandLineSwitches() {
  // Web security stays on and insecure content stays blocked: only these two.
  return {"--allow-access-from-files", "--disable-plugins"};
}

void ClientAppBrowser::initProfile(QWebEngineProfile* profile, const QString& cef_dir) {
  const QDir dir(cef_dir);
  profile->setCachePath(dir.absoluteFilePath(QStringLiteral("Cache")));
  profile->setPersistentStoragePath(dir.absoluteFilePath(QStringLiteral("UserData")));
  profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
}

void ClientAppBrowser::onContextInitialized(QWebEngineProfile* profile) {
  profile->installUrlSchemeHandler("vireola", new SchemeHandler(profile));
  installXErrorHandlers();
}

}  // namespace qtcef
