#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <signal.h>

#include "app/application.h"
#include "qtcef/browser/client_handler.h"
#include "qtcef/common/xutils.h"
#include "qtcef/qcef_webview.h"
#include "channel/method_name_list.h"
#include "qtcef/page_script/render_process_handler.h"
#include "service/command_line.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"
#include "tests/webhost/test_scheme_handler.h"
#include "tests/webhost/x_error.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

using channel::ProcessMessage;

namespace webhost_test {

extern const bool g_scheme_registered;

constexpr int kTimeoutMs = 60000;
const QUrl kTestPage(QStringLiteral("vireola://vireola/test/bridge.html"));

// Runs a script in the page's main world and returns its result.
inline QVariant evalJs(QWebEnginePage* page, const QString& script) {
  auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  page->runJavaScript(script, [result](const QVariant& value) { *result = {true, value}; });
  if (!QTest::qWaitFor([&] { return result->first; }, kTimeoutMs)) {
    qWarning() << "no result from" << script;
  }
  return result->second;
}

// Acts on every dialog as soon as it is shown: the action runs inside the dialog's own
// event loop, where the test function cannot.
class DialogWatcher : public QObject {
 public:
  std::function<void(QDialog*)> action;
  QStringList titles;
  QStringList texts;

  DialogWatcher() { qApp->installEventFilter(this); }
  ~DialogWatcher() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
      titles.append(dialog->windowTitle());
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        texts.append(box->text());
      } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
        texts.append(input->labelText());
      }
      QPointer<QDialog> guarded(dialog);
      QTimer::singleShot(0, this, [this, guarded] {
        if (guarded && action) {
          action(guarded);
        }
      });
    }
    return QObject::eventFilter(watched, event);
  }
};

inline void clickButton(QDialog* dialog, QMessageBox::StandardButton which) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    box->button(which)->click();
  }
}

// Stands in for the desktop's URL handler.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

}  // namespace webhost_test

// The helpers above, by their plain names in every source of this program.
using namespace webhost_test;

// The web host tests, one source per class under test (test_*.cpp of this folder).
class TestWebhost : public QObject {
  Q_OBJECT

 private:
  // The services the web windows' bridge objects use, made once for the program.
  native::Peers peers() { return wired_.peers(); }

  tests::WiredManagers wired_;

  // A shown browser widget on the test page, loaded.
  std::unique_ptr<QCefWebview> openPage(const QUrl& url = kTestPage) {
    auto view = std::make_unique<QCefWebview>(nullptr, peers());
    view->resize(800, 600);
    view->show();
    view->load(url);
    QSignalSpy loaded(view->browser()->page(), &QWebEnginePage::loadFinished);
    if (!loaded.wait(kTimeoutMs)) {
      return nullptr;
    }
    return view;
  }

  // The page's next "MethodCall", or an empty message when none comes.
  static ProcessMessage nextCall(QSignalSpy& spy) {
    if (spy.isEmpty() && !spy.wait(kTimeoutMs)) {
      return {};
    }
    return spy.takeFirst().at(0).value<ProcessMessage>();
  }

  // Clicks the middle of the page element `id` with a real mouse event.
  static void clickElement(QCefWebview* view, const QString& id, Qt::MouseButton button = Qt::LeftButton) {
    const QVariantList box =
        evalJs(view->browser()->page(),
               QStringLiteral("(() => { const r = document.getElementById('%1').getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                   .arg(id))
            .toList();
    QWidget* target = view->browser()->focusProxy();
    const QPoint point(box.value(0).toInt(), box.value(1).toInt());
    QTest::mouseMove(target, point);
    QTest::mousePress(target, button, Qt::NoModifier, point);
    QTest::mouseRelease(target, button, Qt::NoModifier, point);
  }

 private slots:
  void initTestCase();
  void nativeMessagesReachThePageAsTheirScriptsWould();
  void messagesWaitForTheNextDocument();
  void errorPageEscapesUrl();
  void pageCallsReachNative();
  void channelCallSends_data();
  void channelCallSends();
  void nativeMessagesRunListeners();
  void popupMenuClickHidesMenuOnce();
  void syncHelpers();
  void bridgeOnlyForOwnPages();
  void javaScriptDialogs_data();
  void javaScriptDialogs();
  void promptDialog();
  void fileChooser();
  void noContextMenu();
  void popupGoesToDesktop();
  void popupOtherSchemesDropped_data();
  void popupOtherSchemesDropped();
  void failedLoadShowsErrorPage();
  void fullScreenReachesWindow();
  void closingReportsBrowserClosed();
  void xErrorsAreSurvived();
  void closingWithoutBrowser();
  void windowManagerOpensWindows();
  void interruptedLoadKeepsNextPage();
  void abortedLoadLeavesPage();
  void webViewState();
  void webViewWindowStates();
  void windowManagerSelectFiles_data();
  void windowManagerSelectFiles();
  void windowManagerSelectFolder();
  void windowManagerSaveFile();
  void windowManagerChooseColor_data();
  void windowManagerChooseColor();
  void rendererRunsAsTheProgram();
};
