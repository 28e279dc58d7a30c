/*
 * Builds the page scripts for the native bridge and turns native messages into script text for the
 * page. scripts() builds one wrapped script from three parts: the web channel client, the
 * window-function source and the two method name lists. It adds the extension script as a second
 * entry. scriptForMessage() writes the text of an onSignalEmit or onCallReturn call for the two
 * message names it knows, and an empty string for any other.
 */
#include "qtcef/renderer/render_process_handler.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "base/file_util.h"
#include "qtcef/renderer/method_name_list.h"

namespace qtcef {

namespace {

// Restricts a script to the program's own documents; subframes never get it (see
// setRunsOnSubFrames below).
const char kOwnPagesOnly[] =
    "// ==UserScript==\n"
    "// @include vireola://*\n"
    "// ==/UserScript==\n";

// Compact JSON array text, pasted into the script as a literal: the names a and b give ["a","b"]
// with no spaces or line breaks.
QString jsonList(const QStringList& names) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

// Every script is injected at document creation into the main world, and only into the top frame.
// The bridge therefore exists before the page's own scripts run.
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
                         QStringLiteral(";\nbindWindowFunctions(") + jsonList(methodNameList()) + QStringLiteral(", ") +
                         jsonList(syncMethodNameList()) + QStringLiteral(");\n})();\n");
  return {
      makeScript(QStringLiteral("cef/bridge"), bridge),
      makeScript(QStringLiteral("cef/channel"), file_util::ReadTextFileContent(QStringLiteral(":/qtcef/extension.js"))),
  };
}

QString RenderProcessHandler::scriptForMessage(const ProcessMessage& message) {
  // Only the signal name is put in quotes. The second argument is pasted as raw script text, so it
  // must already be a JavaScript expression such as JSON. For example, play with {"id":3} gives
  // onSignalEmit("play", {"id":3});
  if (message.name == QLatin1String("SignalEmit")) {
    return QStringLiteral("onSignalEmit(\"") + message.stringArgument(0) + QStringLiteral("\", ") +
           message.stringArgument(1) + QStringLiteral(");");
  }
  // The call id is written as a number, then the result text. Id 7 with result true gives
  // onCallReturn(7, true);
  if (message.name == QLatin1String("CallReturn")) {
    return QStringLiteral("onCallReturn(") + QString::number(message.intArgument(0)) + QStringLiteral(", ") +
           message.stringArgument(1) + QStringLiteral(");");
  }
  return QString();
}

}  // namespace qtcef
