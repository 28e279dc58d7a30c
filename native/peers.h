#pragma once

namespace service {
class LrcManager;
class MediaPlayer;
class SignalManager;
class SkinManager;
class StorageManager;
}  // namespace service

namespace native {

class DesktopLyricsControl;
class MiniPlayerControl;

// The services and windows the bridge objects work with, handed to them by the
// program's wiring place. An object checks a peer where it needs it and fails loudly
// when it is missing.
struct Peers {
  service::LrcManager* lrcManager = nullptr;
  service::MediaPlayer* mediaPlayer = nullptr;
  service::SignalManager* signalManager = nullptr;
  service::SkinManager* skinManager = nullptr;
  service::StorageManager* storageManager = nullptr;
  DesktopLyricsControl* desktopLyrics = nullptr;
  MiniPlayerControl* miniPlayer = nullptr;
};

// An assertion in debug builds and a critical line naming the object and the peer when
// the peer is missing. Answers whether it is there.
bool RequirePeer(const void* peer, const char* object, const char* name);

}  // namespace native
