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

}  // namespace ui
