#pragma once

#include <QList>
#include <QUrl>
#include <QWebEnginePage>

#include "qtcef/browser/dialog_handler.h"
#include "channel/process_message.h"

class QWebChannel;
class QWebEngineFullScreenRequest;
class QWebEngineView;

namespace qtcef {

class BridgeEndpoint;

// The page of one browser: it changes the few things the program does differently from
// the engine's defaults (popups go to the desktop, failed loads show a plain error page,
// dialogs are Qt's own) and reports everything else to its delegate, the browser widget.
// The native bridge is offered only to the program's own pages.
class ClientHandler : public QWebEnginePage {
  Q_OBJECT

 public:
  class Delegate {
   public:
    virtual void onBrowserCreated(QWebEngineView* browser) = 0;
    virtual void onBrowserClosed(QWebEngineView* browser) = 0;
    virtual void onLoadEnd(QWebEngineView* browser, bool ok) = 0;
    // A message of the page; returns whether it was handled.
    virtual bool onProcessMessage(const channel::ProcessMessage& message) = 0;
    virtual void onFullscreenModeChanged(bool fullscreen) = 0;
    virtual ~Delegate() = default;
  };

  // Creates a browser (a view showing a new handler page) as a child of `parent` and
  // reports it to `delegate`. The handler lives as long as the view; its deletion is
  // reported as the browser closing.
  static QWebEngineView* createBrowser(Delegate* delegate, QWidget* parent, const QUrl& url);

  ~ClientHandler() override;

  // Detaches the delegate; nothing reaches it afterwards.
  void clearDelegate();

  // Whether the main frame shows one of the program's own pages, the only ones that
  // may talk to the native side.
  bool isOwnPage() const;

  // Hands the page an answer ("CallReturn") or event ("SignalEmit"), in the order they
  // come. Nothing reaches a page that is not one of the program's own. While a new
  // document is loading, messages wait until its listeners are connected (or the load
  // has ended), so none is lost in between.
  void sendToPage(const channel::ProcessMessage& message);

  // The page shown for a load that failed; the URL and the error's name are escaped.
  static QString errorPage(const QUrl& failed_url, const QString& error_text);

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                          const QStringList& accepted_mime_types) override;
  void javaScriptAlert(const QUrl& security_origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& security_origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& security_origin, const QString& message, const QString& default_value,
                        QString* result) override;

 private:
  ClientHandler(Delegate* delegate, QWebEngineView* view);

  void handleLoadFinished(bool ok);
  void showErrorPage();
  void handleFullScreenRequested(QWebEngineFullScreenRequest request);
  void handleMessagePosted(const channel::ProcessMessage& message);
  void startDelivering();

  Delegate* delegate_;
  QWebEngineView* view_;
  DialogHandler dialog_handler_;
  QWebChannel* web_channel_;
  BridgeEndpoint* endpoint_;
  // Whether the current document listens to the endpoint; until then messages wait in
  // pending_, in order.
  bool page_listening_ = false;
  QList<channel::ProcessMessage> pending_;
};

}  // namespace qtcef
