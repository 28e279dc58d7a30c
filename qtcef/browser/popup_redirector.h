#pragma once

#include <QWebEnginePage>

namespace qtcef {

// Stands in for a window a page tries to open: it never shows anything, hands the first
// web or mail address it is asked to load to the desktop's own handler, and deletes
// itself.
class PopupRedirector : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit PopupRedirector(QWebEngineProfile* profile, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

 private:
  bool redirected_ = false;
};

}  // namespace qtcef
