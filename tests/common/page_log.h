#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

class QCefWebview;

namespace tests {

// What a test page reported: the page keeps the JSON text of its [tag, arguments]
// entries in its title. Reads it afresh on every call, so it suits QTRY_ waits.
class PageLog {
 public:
  explicit PageLog(QCefWebview* webview);

  // Every entry, oldest first.
  QJsonArray entries() const;
  // The arguments of the first entry with the tag, or null.
  QJsonValue first(const QString& tag) const;
  // The arguments of every entry with the tag, oldest first.
  QJsonArray all(const QString& tag) const;
  // The position of the first entry with the tag, or -1.
  int indexOf(const QString& tag) const;
  // Runs a script in the page.
  void run(const QString& script) const;

 private:
  QCefWebview* webview_;
};

}  // namespace tests
