#pragma once

#include "app/argument_list.h"

class Application;

// The start of the browser process, in the order the program needs it: the platform
// theme, the two argument lists, the web engine's environment, the X error handlers and
// the custom schemes before the application object exists; then the application with
// its web profile and the page scheme's handler. Used by main and by the benchmarks
// that start the program as main does.
class BrowserStart {
 public:
  BrowserStart(int argc, char** argv);
  BrowserStart(const BrowserStart&) = delete;
  BrowserStart& operator=(const BrowserStart&) = delete;

  // Creates the application (and sets g_app) on the argument list kept here, which
  // outlives it, with the web profile prepared and the scheme handler installed.
  Application* createApplication();

 private:
  ArgumentList cef_arguments_;
  ArgumentList qt_arguments_;
};
