// Drives and paths of the DOS host: drive C is current and rooted at DOS_DRIVE_C (or /),
// other letters exist only where DOS_DRIVE_X names a directory. DOS paths (either
// separator, an optional "X:") are resolved to host paths, matching components exactly
// first and then ignoring ASCII case.
#pragma once

#include <string>
#include <string_view>

// DOS drive number of the current drive (0 = A): always 2, drive C.
int currentDriveNumber();

// Host directories of a drive letter (either case). False when the letter names no drive:
// no variable, or one that does not name a directory.
bool driveDirectories(char letter, std::string& root, std::string& current);

// Host path of an existing file or directory named by a DOS path. False when a
// component cannot be found.
bool resolveExisting(std::string_view dosPath, std::string& hostPath);

// Host path at which a file named by a DOS path is to be created: the directory part
// resolved as for resolveExisting, the last component as typed.
bool resolveForCreate(std::string_view dosPath, std::string& hostPath);

// Host directory named by a DOS directory text (possibly empty: the current directory
// of the drive, or of C when dosDirectory names no drive).
bool resolveDirectory(std::string_view dosDirectory, std::string& hostPath);
