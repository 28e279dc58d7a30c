#pragma once

#include <QDir>
#include <QString>

// Folders, file names and whole-file reads shared by every part of the program.
// Stateless and callable from any thread; failures are logged and answered with an
// empty or false result.
namespace file_util {

QDir EnsureSubDir(const QDir& base, const QString& name);
bool EnsureParentDir(const QString& file_path);
QDir GetCacheDir();
QDir GetUserConfigDir();
QDir GetConfigDir();

QString GetFileBaseName(const QString& path);
QString GetFileSuffix(const QString& path);
bool IsMusicFile(const QString& path);
QString GetUniqueFilePath(const QString& path);
QString GetStringMd5(const QString& text);
qint64 GetFileSize(const QString& path);

QString ReadTextFileContent(const QString& path);
QString ReadGBKTextFileContent(const QString& path);

}  // namespace file_util
