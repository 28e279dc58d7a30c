#pragma once

#include <QList>
#include <QString>
#include <QWebEngineScript>

#include "qtcef/common/process_message.h"

namespace qtcef {

// The page's half of the native bridge, as scripts: the extension (":/qtcef/extension.js",
// the page's `channel` object) and the window functions that carry each call to the
// native side. Both run only in the main frame of the program's own "vireola" pages.
class RenderProcessHandler {
 public:
  // The scripts to install on a page, run at document creation in the page's world.
  static QList<QWebEngineScript> scripts();

  // The script that hands a native answer ("CallReturn") or event ("SignalEmit") to the
  // page; empty for any other message.
  static QString scriptForMessage(const ProcessMessage& message);
};

}  // namespace qtcef
