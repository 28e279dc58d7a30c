#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>

#include <memory>

#include "tests/common/page_log.h"
#include "tests/common/wired_managers.h"
#include "ui/views/web_view.h"

// The app, os, browser and update objects driven from a real page in a web window, with
// the program's services behind them. Split by object over the test_*_object.cpp files.
class DesktopPageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_update_object.cpp
  void updateVersions();

  // test_app_object.cpp
  void appAnswers();
  void appConfigAndUrls();
  void appAutoRunAndDefaultClient();
  void appNetStatusConnectsOnce();
  void appLogsAndUploads();
  void appDialogs();
  void appSkins();

  // test_os_object.cpp
  void osAnswers();
  void osQueriesAnsweredAsEvents();
  void osOpensOnlyWebAndMail();

  // test_browser_object.cpp
  void browserCookies();
  void browserLocalStorage();

 private:
  // Calls name with the JSON text of its arguments and waits for the answer; the
  // answer's arguments, or a string "<no answer>".
  QJsonValue call(const QString& name, const QString& arguments_json);
  // Whether a call the bridge refuses stays unanswered: the page's calls are answered in
  // the order they come, so once a call sent after it is answered, its answer would
  // have come first.
  bool unanswered(const QString& name, const QString& arguments_json);

  std::unique_ptr<tests::WiredManagers> managers_;
  std::unique_ptr<ui::WebView> window_;
  std::unique_ptr<tests::PageLog> page_;
  int calls_ = 0;
};
