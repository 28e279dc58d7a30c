#include "qtcef/browser/client_handler.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <utility>

#include "qtcef/browser/bridge_endpoint.h"
#include "qtcef/browser/popup_redirector.h"
#include "qtcef/page_script/render_process_handler.h"

namespace qtcef {

QWebEngineView* ClientHandler::createBrowser(Delegate* delegate, QWidget* parent, const QUrl& url) {
  auto* view = new QWebEngineView(parent);
  // No context menu at all, neither the engine's nor one of ours.
  view->setContextMenuPolicy(Qt::NoContextMenu);
  auto* handler = new ClientHandler(delegate, view);
  view->setPage(handler);
  if (delegate) {
    delegate->onBrowserCreated(view);
  }
  handler->load(url);
  return view;
}

ClientHandler::ClientHandler(Delegate* delegate, QWebEngineView* view)
    : QWebEnginePage(view), delegate_(delegate), view_(view) {
  QWebEngineSettings* page_settings = settings();
  page_settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page_settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  page_settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  page_settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  page_settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  // The engine's error page tells a failed load from one cut short (which gets none);
  // it is then replaced by the program's own.
  page_settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
  // The engine would hand a link of a scheme it cannot load (smb:, a desktop handler's
  // own) straight to the desktop's opener; only popups of web and mail addresses go there.
  page_settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

  scripts().insert(RenderProcessHandler::scripts());
  web_channel_ = new QWebChannel(this);
  endpoint_ = new BridgeEndpoint(this);
  web_channel_->registerObject(QStringLiteral("bridge"), endpoint_);
  setWebChannel(web_channel_, QWebEngineScript::MainWorld);

  connect(endpoint_, &BridgeEndpoint::messagePosted, this, &ClientHandler::handleMessagePosted);
  connect(endpoint_, &BridgeEndpoint::listening, this, [this] {
    if (isOwnPage()) {
      startDelivering();
    }
  });
  // A new document listens only once its bridge script has connected (same-document
  // navigations start no load).
  connect(this, &QWebEnginePage::loadStarted, this, [this] { page_listening_ = false; });
  connect(this, &QWebEnginePage::loadFinished, this, &ClientHandler::handleLoadFinished);
  connect(this, &QWebEnginePage::fullScreenRequested, this, &ClientHandler::handleFullScreenRequested);
}

ClientHandler::~ClientHandler() {
  if (delegate_) {
    delegate_->onBrowserClosed(view_);
  }
}

void ClientHandler::clearDelegate() {
  delegate_ = nullptr;
}

bool ClientHandler::isOwnPage() const {
  return url().scheme() == QLatin1String("vireola");
}

QString ClientHandler::errorPage(const QUrl& failed_url, const QString& error_text) {
  return QStringLiteral("<html><body bgcolor=\"white\"><h2>Failed to load URL ") +
         failed_url.toString().toHtmlEscaped() + QStringLiteral(" with error ") + error_text.toHtmlEscaped() +
         QStringLiteral(".</h2></body></html>");
}

QWebEnginePage* ClientHandler::createWindow(WebWindowType type) {
  // No second browser: the URL the page meant to open goes to the desktop's handler.
  return new PopupRedirector(profile(), this);
}

QStringList ClientHandler::chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                                       const QStringList& accepted_mime_types) {
  QStringList paths;
  const int kind = mode == FileSelectOpenMultiple ? DialogHandler::kOpenMultiple : DialogHandler::kOpen;
  if (!dialog_handler_.runFileDialog(kind, QString(), &paths)) {
    return QWebEnginePage::chooseFiles(mode, old_files, accepted_mime_types);
  }
  return paths;
}

void ClientHandler::javaScriptAlert(const QUrl& security_origin, const QString& message) {
  dialog_handler_.runAlert(message);
}

bool ClientHandler::javaScriptConfirm(const QUrl& security_origin, const QString& message) {
  return dialog_handler_.runConfirm(message);
}

bool ClientHandler::javaScriptPrompt(const QUrl& security_origin, const QString& message,
                                     const QString& default_value, QString* result) {
  return dialog_handler_.runPrompt(message, default_value, result);
}

void ClientHandler::sendToPage(const channel::ProcessMessage& message) {
  if (!isOwnPage()) {
    return;
  }
  if (page_listening_) {
    endpoint_->deliver(message);
  } else {
    pending_.append(message);
  }
}

void ClientHandler::startDelivering() {
  page_listening_ = true;
  const QList<channel::ProcessMessage> pending = std::exchange(pending_, {});
  if (!isOwnPage()) {
    return;
  }
  for (const channel::ProcessMessage& message : pending) {
    endpoint_->deliver(message);
  }
}

void ClientHandler::handleLoadFinished(bool ok) {
  if (!ok) {
    showErrorPage();
  }
  // A load that brought no listening document (cut short, failed, or a bridge that is
  // late) must not hold messages back for ever: the document that is there gets them.
  if (!page_listening_) {
    startDelivering();
  }
  if (delegate_) {
    delegate_->onLoadEnd(view_, ok);
  }
}

void ClientHandler::showErrorPage() {
  // Only the engine's own error page, with the failed URL and the error's name, means a
  // failed load; a load cut short by another leaves the page as it is. The program's page
  // takes that page's place in the document, so it stays under the failed URL.
  static const QString kIsErrorPage = QStringLiteral("location.href === 'chrome-error://chromewebdata/'");
  QPointer<ClientHandler> self(this);
  runJavaScript(kIsErrorPage + QStringLiteral(" && window.loadTimeData ?"
                                              " [loadTimeData.data_.summary.failedUrl, loadTimeData.data_.errorCode]"
                                              " : null"),
                [self](const QVariant& result) {
                  const QVariantList info = result.toList();
                  if (!self || info.size() != 2) {
                    return;
                  }
                  const QString page =
                      errorPage(QUrl(info.at(0).toString(), QUrl::TolerantMode), info.at(1).toString());
                  const QString literal = QString::fromUtf8(
                      QJsonDocument(QJsonArray{page}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
                  self->runJavaScript(QStringLiteral("if (") + kIsErrorPage +
                                      QStringLiteral(") { document.open(); document.write(") + literal +
                                      QStringLiteral("); document.close(); }"));
                });
}

void ClientHandler::handleFullScreenRequested(QWebEngineFullScreenRequest request) {
  request.accept();
  if (delegate_) {
    delegate_->onFullscreenModeChanged(request.toggleOn());
  }
}

void ClientHandler::handleMessagePosted(const channel::ProcessMessage& message) {
  // Only the program's own pages get the native side; a remote page that has found its
  // way into the browser is ignored.
  if (!isOwnPage()) {
    qWarning() << "[ClientHandler]::handleMessagePosted() refused a message from" << url();
    return;
  }
  if (delegate_) {
    delegate_->onProcessMessage(message);
  }
}

}  // namespace qtcef
