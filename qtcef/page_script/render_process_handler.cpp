#include "qtcef/page_script/render_process_handler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include "base/file_util.h"
#include "channel/method_name_list.h"

namespace qtcef {

namespace {

// A log line per page call costs a message to the program each time; it is for
// debugging only (QT_LOGGING_RULES="tunegarden.bridge.calls.debug=true").
Q_LOGGING_CATEGORY(lcBridgeCalls, "tunegarden.bridge.calls", QtInfoMsg)

// Restricts a script to the program's own documents; subframes never get it (see
// setRunsOnSubFrames below).
const char kOwnPagesOnly[] =
    "// ==UserScript==\n"
    "// @include vireola://*\n"
    "// ==/UserScript==\n";

QString jsonList(const QStringList& names) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

QWebEngineScript makeScript(const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

QList<QWebEngineScript> RenderProcessHandler::scripts() {
  // The web channel client is wrapped together with the window functions, so that the
  // page sees neither QWebChannel nor the bridge object.
  const QString bridge = QString::fromLatin1(kOwnPagesOnly) + QStringLiteral("(function () {\n") +
                         file_util::ReadTextFileContent(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         QStringLiteral("\nconst bindWindowFunctions = ") +
                         file_util::ReadTextFileContent(QStringLiteral(":/qtcef/render_bridge.js")) +
                         QStringLiteral(";\nbindWindowFunctions(") + jsonList(channel::methodNameList()) +
                         QStringLiteral(", ") + jsonList(channel::syncMethodNameList()) + QStringLiteral(");\n})();\n");
  QList<QWebEngineScript> scripts = {
      makeScript(QStringLiteral("cef/bridge"), bridge),
      makeScript(QStringLiteral("cef/channel"), file_util::ReadTextFileContent(QStringLiteral(":/qtcef/extension.js"))),
  };
  if (lcBridgeCalls().isDebugEnabled()) {
    scripts.prepend(makeScript(QStringLiteral("cef/call-log"),
                               QString::fromLatin1(kOwnPagesOnly) + QStringLiteral("const channelCallLog = true;\n")));
  }
  return scripts;
}

}  // namespace qtcef
