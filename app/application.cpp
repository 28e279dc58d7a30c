#include "app/application.h"

#include <QDebug>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include "app/manager_wiring.h"

Application* g_app = nullptr;

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  auto* qt_translator = new QTranslator(this);
  if (qt_translator->load(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_zh_CN.qm"))) {
    installTranslator(qt_translator);
  }
  auto* translator = new QTranslator(this);
  const QString own_translation = QStringLiteral(":/i18n/tune-garden_zh_CN.qm");
  if (translator->load(own_translation)) {
    installTranslator(translator);
  } else {
    qCritical() << "[main] Failed to load zh cn qm file: " << own_translation;
  }

  setApplicationName(QStringLiteral("tarnvik-tune-garden"));
  setApplicationVersion(QStringLiteral("1.0.0"));
  setApplicationDisplayName(QObject::tr("Tune Garden"));
  setWindowIcon(QIcon(QStringLiteral(":/misc/tarnvik-tune-garden.png")));
  setQuitOnLastWindowClosed(false);
}

Application::~Application() {
  deleteManagers();
  if (g_app == this) {
    g_app = nullptr;
  }
}

void Application::setSchemeHandler(qtcef::SchemeHandler* scheme_handler) {
  scheme_handler_ = scheme_handler;
}

// Every manager, in creation order; the order and who uses whom are in the wiring's
// table.
void Application::initManagers() {
  ManagerWiring(*this, this, scheme_handler_).create();
}

// The deletion order: the window and lyric managers before the media player they show,
// the services before the threads they run on, the log manager last of all.
void Application::deleteManagers() {
  ManagerWiring(*this, this, scheme_handler_).destroy();
}

void Application::quitCefMessageLoop() {
  QTimer::singleShot(1000, this, &Application::handleQuitCefMessageLoopg);
}

void Application::handleQuitCefMessageLoopg() {
  quit();
}
