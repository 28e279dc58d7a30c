#pragma once

#include <QString>

namespace qtcef {

// What the scheme's cover, image and temporary-storage addresses need of the page
// storage (the storage manager's album-cover lookup, temporary copy and image scaling).
class SchemeStorage {
 public:
  virtual ~SchemeStorage() = default;

  // The cached cover of url, or an empty text when it is not cached yet (the lookup
  // then starts its download). Called on the GUI thread.
  virtual QString getAlbumCover(const QString& url) = 0;
  // A fresh copy of the stored temporary file name; its path, whether or not the copy
  // succeeded. Called on a worker thread.
  virtual QString copyTempFile(const QString& name) = 0;
  // The picture at path scaled into a JPEG file; its path, or an empty text on failure.
  // Called on a worker thread.
  virtual QString scaleImage(const QString& path, int width, int height, int scale_type) = 0;
};

}  // namespace qtcef
