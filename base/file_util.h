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
// The absolute path of `relative` inside the folder `root`, or an empty text when it would
// lead out of it: lexically ("..", an absolute part) or through a symbolic link on the
// way (the existing part of the path is resolved, the rest appended; a dangling link is
// refused, since writing through it would create its target). With allow_root the root
// itself is an answer too. The answer is the cleaned lexical path, not the resolved one.
// Moves a file to `to`, also across file systems. There the move is a copy into a
// temporary name in the target folder, checked for its full size before it is renamed
// into place and the source removed, so that a failure (a full disk) never leaves a
// truncated file under the final name; the partial copy is removed. On failure `error`
// (when given) says why and the source is untouched. Like QFile::rename, it never
// replaces a file that is already there.
bool MoveFile(const QString& from, const QString& to, QString* error = nullptr);
// The entries of `folder` whose names the file-name encoding cannot carry (bytes that
// are not valid UTF-8 under a UTF-8 locale, such as legacy GBK names): Qt's own
// listings leave them out. Answered for display only, with each bad byte shown as the
// replacement character; such a path cannot be opened through Qt.
QStringList UndecodableEntries(const QString& folder);
// Whether a file name, as raw bytes, survives decoding and encoding unchanged.
bool IsDecodableName(const QByteArray& name);
QString ResolveInsideFolder(const QString& root, const QString& relative, bool allow_root);
QString GetStringMd5(const QString& text);
qint64 GetFileSize(const QString& path);

QString ReadTextFileContent(const QString& path);
QString ReadGBKTextFileContent(const QString& path);

}  // namespace file_util
