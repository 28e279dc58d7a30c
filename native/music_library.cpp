#include "native/music_library.h"

namespace native {

MusicLibrary::MusicLibrary(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("musiclibrary"));
}

}  // namespace native
