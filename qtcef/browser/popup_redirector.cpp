#include "qtcef/browser/popup_redirector.h"

#include <QDebug>
#include <QDesktopServices>

namespace qtcef {

PopupRedirector::PopupRedirector(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool PopupRedirector::isHandedToDesktop(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool PopupRedirector::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!redirected_) {
    redirected_ = true;
    const QUrl target(url.toString(), QUrl::TolerantMode);
    // Any page, remote frames too, can ask for a popup: only web and mail addresses go to
    // the desktop's opener, never a file, share or other handler's scheme.
    if (isHandedToDesktop(target)) {
      QDesktopServices::openUrl(target);
    } else {
      qWarning() << "[PopupRedirector] popup address not opened, scheme" << target.scheme();
    }
    deleteLater();
  }
  return false;
}

}  // namespace qtcef
