#include <QJsonDocument>
#include <QTest>
#include <QWebEngineProfile>

#include "app/application.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "service/cookie_jar.h"
#include "service/dbus_manager.h"
#include "service/feedback_manager.h"
#include "service/log_manager.h"
#include "service/media_player.h"
#include "service/process_manager.h"
#include "service/resources_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/thread_manager.h"
#include "service/url_manager.h"
#include "tests/common/page_log.h"
#include "tests/common/test_environment.h"
#include "tests/desktoppage/desktop_page_test.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace {

// The page's scheme must be known before the application exists; no system bus, so
// the network counts as online.
const bool g_prepared = [] {
  qtcef::RegisterCustomSchemes();
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
  return true;
}();

}  // namespace

void DesktopPageTest::initTestCase() {
  QVERIFY(g_prepared);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  // The services the four objects use, wired as the program wires them.
  g_app->signalManager = new service::SignalManager();
  g_app->logManager = new service::LogManager();
  g_app->threadManager = new service::ThreadManager();
  g_app->settingsManager = new service::SettingsManager();
  g_app->resourcesManager = new service::ResourcesManager(g_app->settingsManager);
  g_app->resourcesManager->moveToThread(g_app->threadManager->backgroundThread);
  g_app->mediaPlayer = new service::MediaPlayer();
  g_app->dbusManager = new service::DBusManager(g_app->mediaPlayer, g_app->signalManager);
  g_app->cookieJar = new service::CookieJar(QWebEngineProfile::defaultProfile()->cookieStore());
  g_app->urlManager = new service::UrlManager();
  g_app->feedbackManager = new service::FeedbackManager(g_app->logManager, g_app->urlManager);
  g_app->feedbackManager->moveToThread(g_app->threadManager->backgroundThread);
  g_app->processManager = new service::ProcessManager();
  g_app->processManager->setDBusManager(g_app->dbusManager);
  g_app->windowManager = new ui::WindowManager(nullptr);

  window_ = std::make_unique<ui::WebView>();
  window_->resize(400, 300);
  window_->load(QUrl(QStringLiteral("vireola://vireola/desktop-test/page.html")));
  page_ = std::make_unique<tests::PageLog>(window_->webview());
  QTRY_VERIFY_WITH_TIMEOUT(page_->indexOf(QStringLiteral("loaded")) == 0, 60000);
}

void DesktopPageTest::cleanupTestCase() {
  page_.reset();
  window_.reset();
  g_app->deleteManagers();
}

QJsonValue DesktopPageTest::call(const QString& name, const QString& arguments_json) {
  const QString tag = QStringLiteral("call-%1").arg(++calls_);
  page_->run(QStringLiteral("callAndReport('%1', '%2', %3);").arg(tag, name, arguments_json));
  QDeadlineTimer deadline(30000);
  while (page_->indexOf(tag) < 0 && !deadline.hasExpired()) {
    QTest::qWait(10);
  }
  return page_->indexOf(tag) < 0 ? QJsonValue(QStringLiteral("<no answer>")) : page_->first(tag);
}

TG_TEST_MAIN_APP(DesktopPageTest)
