#pragma once

#include <QString>
#include <QUrl>

namespace base {

// Reads the whole text file into *content; false (content untouched) when it is missing.
bool ReadTextFile(const QString& path, QString* content);
// Writes the whole text file, replacing it; false when it cannot be opened or written.
bool WriteTestFile(const QString& path, const QString& content);
// The compiled-in resource that serves a page URL: ":/webapp" followed by its path.
QString GetWebappResourcePath(const QUrl& url);

}  // namespace base
