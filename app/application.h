#pragma once

#include <QApplication>

#include "app/managers.h"

namespace qtcef {
class SchemeHandler;
}

// The program's QApplication: owns every manager (its Managers members), has them
// created in one fixed order and deleted in another by the wiring place
// (app/manager_wiring.h), which hands each manager the peers it uses.
class Application : public QApplication, public Managers {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // Creates the managers; called once, in the first instance only.
  void initManagers();
  // Deletes the managers in their fixed order; the destructor calls it.
  void deleteManagers();

  // The page scheme's handler, which serves from the storage manager once it exists.
  // Set before initManagers; not owned.
  void setSchemeHandler(qtcef::SchemeHandler* scheme_handler);

 public slots:
  // Ends the main loop 1000 ms from now.
  void quitCefMessageLoop();

 private slots:
  void handleQuitCefMessageLoopg();

 private:
  qtcef::SchemeHandler* scheme_handler_ = nullptr;
};

extern Application* g_app;
