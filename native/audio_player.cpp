#include "native/audio_player.h"

namespace native {

AudioPlayer::AudioPlayer(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("audioplayer"));
}

}  // namespace native
