#pragma once

#include <QString>
#include <QStringList>

namespace base {

// Writes a new zip archive at zip_path (an existing one is replaced) with one deflated
// entry per file, named after the file alone. False, and no archive left behind, when
// a file cannot be packed.
bool Zip(const QString& zip_path, const QStringList& files);
bool Zip(const QString& zip_path, const QString& file);

}  // namespace base
