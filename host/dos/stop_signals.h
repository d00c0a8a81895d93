// The one owner of the stop signals (SIGINT, SIGTERM, SIGHUP). Every part that must
// clean up when a run is stopped registers with it: files to remove (output staged under
// a name of its own) and actions (withdrawing a spooler job). On a stop signal a thread
// of the owner's removes the files, runs the actions and ends the process as the signal
// ends it, whatever the rest of the program is doing at the time; a StopSignalsHeld
// section (a file being put in place) makes it wait until the section ends.
// A signal that is ignored, or that the program handles itself, is left so.
// Operations: addStopFile, dropStopFile, addStopAction, dropStopAction, StopSignalsHeld.
#pragma once

#include <string>

// An action run when a stop signal ends the process, on the owner's thread.
using StopActionFn = void (*)(void* context);

// The file at path is removed if a stop signal ends the process before dropStopFile.
// False when the owner cannot watch for the signals (no thread can be started).
bool addStopFile(const std::string& path);
void dropStopFile(const std::string& path);

// action(context) runs if a stop signal ends the process before dropStopAction. False
// when the owner cannot watch for the signals.
bool addStopAction(StopActionFn action, void* context);
void dropStopAction(StopActionFn action, void* context);

// While one lives, a stop signal waits: the files are removed and the actions run when
// the last one ends. Sections nest. Registrations may be made within them.
struct StopSignalsHeld {
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};
