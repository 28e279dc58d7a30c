#include "qtcef/browser/popup_redirector.h"

#include <QDebug>
#include <QDesktopServices>

#include "base/external_url.h"

namespace qtcef {

PopupRedirector::PopupRedirector(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool PopupRedirector::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!redirected_) {
    redirected_ = true;
    const QUrl target(url.toString(), QUrl::TolerantMode);
    // Any page, remote frames too, can ask for a popup: only web and mail addresses go to
    // the desktop's opener, never a file, share or other handler's scheme.
    if (base::IsOpenableOutside(target)) {
      QDesktopServices::openUrl(target);
    } else {
      qWarning() << "[PopupRedirector] popup address not opened, scheme" << target.scheme();
    }
    deleteLater();
  }
  return false;
}

}  // namespace qtcef
