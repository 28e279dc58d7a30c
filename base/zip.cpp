/*
 * Packs files into a new zip archive with QuaZip: Zip removes any archive already at the path,
 * creates a fresh one and hands each file in turn to packFile, which writes it as one deflated
 * entry. The first file that fails stops the loop, and the partial archive is closed and removed.
 */
#include "base/zip.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace base {

namespace {

// The zip format's method number for deflate.
constexpr int kDeflated = 8;

bool packFile(QuaZip* archive, const QString& zip_path, const QString& path) {
  QFile input(path);
  if (!input.exists()) {
    qCritical() << "[base]::Zip() file not exist!" << path;
    return false;
  }
  if (!input.open(QIODevice::ReadOnly)) {
    qCritical() << "[base]::Zip() failed to open file: " << path;
    return false;
  }
  // Folders are dropped from the entry name: "/music/a/x.mp3" is stored as "x.mp3".
  const QString name = QFileInfo(path).fileName();
  QuaZipFile entry(archive);
  // Level -1 leaves zlib its default level, and -15 window bits give the raw deflate stream that
  // zip entries hold.
  if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name, name), nullptr, 0, kDeflated, -1, false, -15, 8, 0)) {
    qCritical() << "[base]::Zip() failed to open QuaZipFile(): " << zip_path;
    input.close();
    return false;
  }
  entry.write(input.readAll());
  const bool ok = entry.getZipError() == ZIP_OK;
  if (!ok) {
    qCritical() << "[base]::Zip() error occurs: " << entry.errorString();
  }
  input.close();
  entry.close();
  return ok;
}

}  // namespace

bool Zip(const QString& zip_path, const QStringList& files) {
  if (QFile::exists(zip_path) && !QFile::remove(zip_path)) {
    qCritical() << "[base]::Zip() failed to remove existing zip file" << zip_path;
    return false;
  }
  QuaZip archive(zip_path);
  if (!archive.open(QuaZip::mdCreate)) {
    qCritical() << "[base]::Zip() failed to open zip file" << zip_path;
    return false;
  }
  bool ok = true;
  for (const QString& path : files) {
    if (!packFile(&archive, zip_path, path)) {
      ok = false;
      break;
    }
  }
  // Closed before the removal below, so the archive's file is released first.
  archive.close();
  if (!ok) {
    QFile::remove(zip_path);
  }
  return ok;
}

bool Zip(const QString& zip_path, const QString& file) {
  return Zip(zip_path, QStringList{file});
}

}  // namespace base
