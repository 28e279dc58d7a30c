#pragma once

namespace service {

// The program as the desktop's default player for audio files: the thirteen audio types
// in "mimeapps.list" of the user's configuration folder, in its groups "Default
// Applications" and "Added Associations".

// On: associates every type with the program's desktop file in both groups. Off:
// removes those associations that name the program alone; false, touching nothing,
// when the file does not exist. True when the file was written.
bool setDefaultClient(bool on);
// True when every type maps to the program's desktop file in "Default Applications".
bool isDefaultClient();

}  // namespace service
