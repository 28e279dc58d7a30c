/*
 * Reads the test page's log back from the page title. entries parses the title as a JSON array
 * afresh on each call. first, all and indexOf match each entry's slot 0 against the tag and answer
 * slot 1 or the entry's position. A title that is not a JSON array yields an empty array, so every
 * lookup finds nothing.
 */
#include "tests/common/page_log.h"

#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "qtcef/qcef_webview.h"

namespace tests {

PageLog::PageLog(QCefWebview* webview) : webview_(webview) {}

QJsonArray PageLog::entries() const { return QJsonDocument::fromJson(webview_->browser()->title().toUtf8()).array(); }

QJsonValue PageLog::first(const QString& tag) const {
  for (const QJsonValue& entry : entries()) {
    if (entry.toArray().at(0).toString() == tag) {
      return entry.toArray().at(1);
    }
  }
  return QJsonValue();
}

QJsonArray PageLog::all(const QString& tag) const {
  QJsonArray result;
  for (const QJsonValue& entry : entries()) {
    if (entry.toArray().at(0).toString() == tag) {
      result.append(entry.toArray().at(1));
    }
  }
  return result;
}

int PageLog::indexOf(const QString& tag) const {
  const QJsonArray log = entries();
  for (int i = 0; i < log.size(); ++i) {
    if (log.at(i).toArray().at(0).toString() == tag) {
      return i;
    }
  }
  return -1;
}

// runJavaScript is given no callback, so this returns without waiting for the script. Its effects
// are read later through the title.
void PageLog::run(const QString& script) const { webview_->browser()->page()->runJavaScript(script); }

}  // namespace tests
