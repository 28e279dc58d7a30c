#include "qtcef/browser/popup_redirector.h"

#include <QDesktopServices>

namespace qtcef {

PopupRedirector::PopupRedirector(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool PopupRedirector::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!redirected_) {
    redirected_ = true;
    QDesktopServices::openUrl(QUrl(url.toString(), QUrl::TolerantMode));
    deleteLater();
  }
  return false;
}

}  // namespace qtcef
