#pragma once

// The start of a benchmark that measures the program against a bare web view, each in a
// child process of its own started as this same executable.

#include <cstdlib>
#include <cstring>

#include "qtcef/browser/client_app_browser.h"

namespace bench {

// Runs this process's part when it is not the benchmark's parent: one of Chromium's
// sub-processes, the program child ("--bench-child=program") or the bare-view child
// ("--bench-child=bare"). True, with its exit code, when it was one of them.
inline bool runWebChild(int argc, char** argv, int (*program)(int, char**), int (*bare)(int, char**), int* result) {
  if (qtcef::ClientAppBrowser::isSubProcess(argc, argv)) {
    *result = qtcef::ClientAppBrowser::runSubProcess(argc, argv);
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bench-child=program") == 0) {
      *result = program(argc, argv);
      return true;
    }
    if (std::strcmp(argv[i], "--bench-child=bare") == 0) {
      // The same executable serves both children's sub-processes.
      qtcef::ClientAppBrowser::prepareEnvironment({}, {});
      qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
      *result = bare(argc, argv);
      return true;
    }
  }
  return false;
}

}  // namespace bench
