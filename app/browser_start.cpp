/*
 * Runs the browser process's start-up in two steps: the constructor prepares everything that must
 * exist before the QApplication, and createApplication builds the application on the Qt argument
 * list, whose argc and argv stay owned here.
 */
#include "app/browser_start.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

#include "app/application.h"
#include "qtcef/browser/client_app_browser.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/common/xutils.h"

BrowserStart::BrowserStart(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORMTHEME") != "gtk2") {
    qputenv("QT_QPA_PLATFORMTHEME", "gtk2");
  }
  buildCefArguments(cef_arguments_, argc, argv);
  buildQtArguments(qt_arguments_, argc, argv);
  qtcef::ClientAppBrowser::prepareEnvironment(cef_arguments_.strings(), qt_arguments_.strings());
  qtcef::installXErrorHandlers();
  qtcef::RegisterCustomSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

Application* BrowserStart::createApplication() {
  // QApplication keeps a reference to argc and uses argv, so qt_arguments_ must outlive the
  // application.
  g_app = new Application(qt_arguments_.argc(), qt_arguments_.argv());
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  qtcef::ClientAppBrowser::initProfile(profile);
  qtcef::ClientAppBrowser::onContextInitialized(profile);
  g_app->setSchemeHandler(qtcef::SchemeHandler::installOn(profile));
  return g_app;
}
