#pragma once

#include <QList>
#include <QWebEngineScript>

namespace qtcef {

// The page's half of the native bridge, as scripts injected into the page: the extension
// (":/qtcef/extension.js", the page's `channel` object) and the window functions that
// carry each call to the native side and hand its answers and events to the extension.
// They run only in the main frame of the program's own "vireola" pages.
class RenderProcessHandler {
 public:
  // The scripts to install on a page, run at document creation in the page's world.
  // channel.call() logs each call to the page's console only while the logging
  // category "tunegarden.bridge.calls" has debug output switched on.
  static QList<QWebEngineScript> scripts();
};

}  // namespace qtcef
