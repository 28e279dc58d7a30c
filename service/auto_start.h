#pragma once

#include <QString>

namespace service {

// Starting the program at login: the desktop entry "tarnvik-tune-garden.desktop" in the
// user's autostart folder. Autostart is on exactly when that file exists.
class AutoStart {
 public:
  static bool isAutoStart();
  // On: replaces the entry with a fresh copy of the program's desktop entry. Off:
  // removes it (true when there was none).
  static bool setAutoStart(bool on);
  // Ends the entry's Exec line with the start-up switch the command line reads,
  // "--vireola-startup=" and param, replacing an earlier one. param is limited to
  // letters, digits, "-" and "_"; any other value writes no switch. The entry is edited
  // as text, so the rest of it stays byte for byte.
  static void setStartupParam(const QString& param);
  // The entry's path; creates the autostart folder when missing.
  static QString autoStartFilePath();
};

}  // namespace service
