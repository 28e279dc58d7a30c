#pragma once

namespace service {
class LrcManager;
class MediaPlayer;
class SettingsManager;
class SignalManager;
class SkinManager;
class StorageManager;
}  // namespace service

namespace ui {

// The services the native windows (desktop lyrics, mini player and their parts) work
// with, handed in by the program's wiring place. Each window checks the ones it uses.
struct NativeWindowPeers {
  service::LrcManager* lrcManager = nullptr;
  service::MediaPlayer* mediaPlayer = nullptr;
  service::SettingsManager* settingsManager = nullptr;
  service::SignalManager* signalManager = nullptr;
  service::SkinManager* skinManager = nullptr;
  service::StorageManager* storageManager = nullptr;
};

// Fails loudly for a peer that was not handed in: an assertion in debug builds and a
// critical line naming the window and the peer. Answers whether the peer is there.
bool RequirePeer(const void* peer, const char* window, const char* name);

}  // namespace ui
