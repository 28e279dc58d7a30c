#include "base/file_util.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace file_util {

namespace {

const char kProgramFolder[] = "tarnvik-tune-garden";
const char* const kMusicSuffixes[] = {"aac", "ape", "cda", "flac", "m4a", "mp3", "ogg", "wma", "wav"};

// The file-name part of a path: everything after the last separator.
QString fileNameOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

QDir EnsureSubDir(const QDir& base, const QString& name) {
  if (!base.exists(name)) {
    base.mkpath(name);
  }
  return QDir(base.filePath(name));
}

bool EnsureParentDir(const QString& file_path) {
  const QDir parent = QFileInfo(file_path).absoluteDir();
  parent.mkpath(QStringLiteral("."));
  return parent.exists();
}

QDir GetCacheDir() {
  return EnsureSubDir(QDir(QDir::home().filePath(QStringLiteral(".cache"))), QLatin1String(kProgramFolder));
}

QDir GetUserConfigDir() {
  return QDir(QDir::home().filePath(QStringLiteral(".config")));
}

QDir GetConfigDir() {
  return EnsureSubDir(GetUserConfigDir(), QLatin1String(kProgramFolder));
}

QString GetFileBaseName(const QString& path) {
  const QString name = fileNameOf(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? name : name.left(dot);
}

// The suffix is taken from the file name only: a dot in a folder name ("/m/d.v2/README")
// does not give the file a suffix.
QString GetFileSuffix(const QString& path) {
  const QString name = fileNameOf(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || (dot == 0 && name.size() == path.size())) {
    return QString();
  }
  return name.mid(dot + 1).toLower();
}

bool IsMusicFile(const QString& path) {
  const QString suffix = GetFileSuffix(path);
  if (suffix.isEmpty()) {
    return false;
  }
  for (const char* known : kMusicSuffixes) {
    if (suffix == QLatin1String(known)) {
      return true;
    }
  }
  return false;
}

QString GetUniqueFilePath(const QString& path) {
  if (!QFile::exists(path)) {
    return path;
  }
  // Split within the file name, so that a dot in a folder name is never taken as the
  // start of a suffix.
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  QString stem = path;
  QString suffix;
  if (dot > slash) {
    stem = path.left(dot);
    suffix = path.mid(dot);
  }
  for (qint64 n = 1;; ++n) {
    const QString candidate = stem + QStringLiteral("(%1)").arg(n) + suffix;
    if (!QFile::exists(candidate)) {
      return candidate;
    }
  }
}

QString GetStringMd5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

qint64 GetFileSize(const QString& path) {
  return QFileInfo(path).size();
}

QString ReadTextFileContent(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    qWarning() << "[file_util].ReadFileContent() file not found: " << path;
    return QString();
  }
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    qWarning() << "[file_util].ReadTextFileContent() failed to open" << path;
    return QString();
  }
  QTextStream stream(&file);
  return stream.readAll();
}

QString ReadGBKTextFileContent(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    qWarning() << "[file_util].ReadGBKTextFileContent() file not found:" << path;
    return QString();
  }
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning() << "[file_util].ReadGBKTextFileContent() failed to open" << path;
    return QString();
  }
  const QByteArray bytes = file.readAll();
  QTextCodec* codec = QTextCodec::codecForName("GB18030");
  // Without the codec the bytes are read as the locale's text rather than lost.
  return codec ? codec->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
}

bool MoveFile(const QString& from, const QString& to, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) {
      *error = why;
    }
    return false;
  };
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  // Like QFile::rename, a move never replaces a file that is there.
  struct stat existing;
  if (::lstat(target.constData(), &existing) == 0) {
    return fail(QStringLiteral("target exists"));
  }
  if (::rename(source.constData(), target.constData()) == 0) {
    return true;
  }
  if (errno != EXDEV) {
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  }
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    return fail(in.errorString());
  }
  // QSaveFile writes beside the target and renames only on a checked commit; anything
  // short of that removes its temporary file.
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) {
    return fail(out.errorString());
  }
  QByteArray block(1 << 20, Qt::Uninitialized);
  qint64 copied = 0;
  while (true) {
    const qint64 got = in.read(block.data(), block.size());
    if (got < 0) {
      out.cancelWriting();
      return fail(in.errorString());
    }
    if (got == 0) {
      break;
    }
    if (out.write(block.constData(), got) != got) {
      const QString why = out.errorString();
      out.cancelWriting();
      return fail(why);
    }
    copied += got;
  }
  if (copied != in.size()) {
    out.cancelWriting();
    return fail(QStringLiteral("source changed while it was copied"));
  }
  if (!out.commit()) {
    return fail(out.errorString());
  }
  if (!in.remove()) {
    // The copy is complete and in place: the move has done its work, with a duplicate.
    qWarning() << "[file_util]::MoveFile() source kept:" << from << in.errorString();
  }
  return true;
}

bool IsDecodableName(const QByteArray& name) {
  return QFile::encodeName(QFile::decodeName(name)) == name;
}

QStringList UndecodableEntries(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) {
    return names;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != ".." && !IsDecodableName(name)) {
      names.append(folder + QLatin1Char('/') + QString::fromUtf8(name));
    }
  }
  ::closedir(dir);
  names.sort();
  return names;
}

QString ResolveInsideFolder(const QString& root, const QString& relative, bool allow_root) {
  const QString clean_root = QDir::cleanPath(QDir(root).absolutePath());
  const QString path = QDir::cleanPath(clean_root + QLatin1Char('/') + relative);
  const QString prefix = clean_root == QLatin1String("/") ? clean_root : clean_root + QLatin1Char('/');
  if (path == clean_root ? !allow_root : !path.startsWith(prefix)) {
    return QString();
  }
  const QString real_root = QFileInfo(clean_root).canonicalFilePath();
  if (real_root.isEmpty()) {
    return QString();
  }
  // Up from the path to the deepest part that exists; what lies below it is appended to
  // its resolved form.
  QString existing = path;
  QString missing;
  while (!QFileInfo::exists(existing)) {
    const QFileInfo part(existing);
    // A link whose target is missing: following it would land wherever it points.
    if (part.isSymLink()) {
      return QString();
    }
    missing = missing.isEmpty() ? part.fileName() : part.fileName() + QLatin1Char('/') + missing;
    existing = part.path();
  }
  QString resolved = QFileInfo(existing).canonicalFilePath();
  if (!missing.isEmpty()) {
    resolved += QLatin1Char('/') + missing;
  }
  const QString real_prefix = real_root == QLatin1String("/") ? real_root : real_root + QLatin1Char('/');
  if (resolved == real_root ? !allow_root : !resolved.startsWith(real_prefix)) {
    return QString();
  }
  return path;
}

}  // namespace file_util
