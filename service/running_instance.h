#pragma once

#include <QString>

// The single-instance hand-off over the session bus. The MPRIS bus name is the lock:
// the first process to register it is the first instance and keeps it.

// Takes the name and answers false (this is the first instance), or, when another
// process holds it, asks that one to raise its main window and answers true. Without a
// session bus there is nobody to hand over to: false, and a warning.
bool raiseRunningInstance();
// Like raiseRunningInstance, but hands a media file to the running instance.
bool openUriInRunningInstance(const QString& media_path);
// Gives the name up, so that a process started to replace this one becomes the first
// instance.
void releaseRunningInstanceName();
