/*
 * Prepares the desktop page tests: the custom scheme is registered before the application exists,
 * a set of managers is wired, and a test page is loaded into a web view until it logs "loaded".
 * call and unanswered run a script line that calls a bridge method under a tag, then look for that
 * tag in the page log. The counter calls_ makes every tag unique for the whole run, and tests read
 * it to find the tag of the latest call.
 */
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
#include "tests/common/wired_managers.h"
#include "tests/desktoppage/desktop_page_test.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace {

// The page's scheme must be known before the application exists; no system bus, so
// the network counts as online.
const bool g_prepared = [] {
  // Runs during static initialisation, so before the test main creates the application.
  qtcef::RegisterCustomSchemes();
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
  return true;
}();

}  // namespace

void DesktopPageTest::initTestCase() {
  QVERIFY(g_prepared);
  // The handler serves the custom scheme for the default profile and is parented to the test
  // object.
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  // The services the four objects use, wired as the program wires them.
  managers_ = std::make_unique<tests::WiredManagers>(
      QList<ManagerId>{ManagerId::resourcesManager, ManagerId::feedbackManager, ManagerId::dbusManager,
                       ManagerId::cookieJar, ManagerId::processManager, ManagerId::windowManager},
      nullptr);

  window_ = std::make_unique<ui::WebView>(managers_->peers());
  window_->resize(400, 300);
  window_->load(QUrl(QStringLiteral("vireola://vireola/desktop-test/page.html")));
  // The log collects what the page reports, including each tag written back by callAndReport.
  page_ = std::make_unique<tests::PageLog>(window_->webview());
  // The page must log "loaded" as its very first entry, within a minute, before any test calls
  // into it.
  QTRY_VERIFY_WITH_TIMEOUT(page_->indexOf(QStringLiteral("loaded")) == 0, 60000);
}

void DesktopPageTest::cleanupTestCase() {
  // Torn down in reverse order of creation: the log watches the view, and the view holds the
  // managers' peers.
  page_.reset();
  window_.reset();
  managers_.reset();
}

QJsonValue DesktopPageTest::call(const QString& name, const QString& arguments_json) {
  // The pre-increment gives call-1, call-2 and so on.
  const QString tag = QStringLiteral("call-%1").arg(++calls_);
  page_->run(QStringLiteral("callAndReport('%1', '%2', %3);").arg(tag, name, arguments_json));
  QDeadlineTimer deadline(30000);
  // Polls every 10 ms for up to 30 s; when no entry with the tag appears, the text "<no answer>"
  // is returned instead of an array.
  while (page_->indexOf(tag) < 0 && !deadline.hasExpired()) {
    QTest::qWait(10);
  }
  return page_->indexOf(tag) < 0 ? QJsonValue(QStringLiteral("<no answer>")) : page_->first(tag);
}

bool DesktopPageTest::unanswered(const QString& name, const QString& arguments_json) {
  const QString tag = QStringLiteral("call-%1").arg(++calls_);
  page_->run(QStringLiteral("callAndReport('%1', '%2', %3);").arg(tag, name, arguments_json));
  // An answered follow-up shows that the bridge still responds, so a missing entry for the first
  // tag means that call was refused; when the follow-up also goes unanswered, the result is false.
  if (call(QStringLiteral("update.getVersion"), QStringLiteral("['main']")) == QJsonValue(QStringLiteral("<no answer>"))) {
    qWarning("the call sent after %s was not answered either", qPrintable(name));
    return false;
  }
  return page_->indexOf(tag) < 0;
}

TG_TEST_MAIN_APP(DesktopPageTest)
