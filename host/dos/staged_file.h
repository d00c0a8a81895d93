// Output files that are put in place only whole: planStagedFile finds the file a name
// stands for, openPlannedFile (or openStagedFile, both steps) gives a descriptor on a
// staging file, commitStagedFile makes the job take the name's file, and
// discardStagedFile (or a stop signal, through the stop signals' owner) leaves the name
// as it was. An existing file is never emptied before the commit: it is replaced by
// renaming only where that keeps it what it was (its folder writable by the user, one
// link, the user's own, not in a sticky folder of another's); otherwise the job is staged
// in the temporary folder and written over the file at the commit. Devices, pipes and
// other files that are not regular are written in place. A staging left beside a name by
// a process killed outright is removed by the next staging for that name.
#pragma once

#include "host/dos/file_identity.h"
#include "host/dos/streams.h"

#include <string>

struct StagedFile {
    std::string target;     // the file whose place is taken (a symbolic link's final target)
    std::string temporary;  // the staging's name while it has one (none: an unnamed file)
    int fd = -1;            // the staging's own descriptor, kept until commit or discard
    int targetFd = -1;      // the target, open for writing: the job is copied over it
    bool inPlace = false;   // the name itself is written: a device, a pipe, ...
    bool targetExisted = false;
    FileIdentity targetIdentity;  // the regular file at target when it was planned
    FileIdentity folderIdentity;  // the folder of a new name, and the name in it
    std::string baseName;
    int commitError = 0;  // why the last commit failed (an errno value), else 0
};

// Finds what path stands for (through symbolic links, a dangling one included) without
// creating anything. False (errno set) when its folder cannot be reached.
bool planStagedFile(StagedFile& staged, const std::string& path);

// Opens the staging for a planned file. Returns a descriptor for the caller (its own, to
// close when done), or -1 with errno set: nothing is staged then, and the target is
// untouched.
int openPlannedFile(StagedFile& staged);

// Both steps for path.
int openStagedFile(StagedFile& staged, const std::string& path);

// Stages path (as openStagedFile does) and attaches stream to it, owning its descriptor.
// False (errno set) when it cannot; nothing is staged then.
bool createStagedStream(OutStream& stream, StagedFile& staged, const std::string& path,
                        bool textMode);

// Puts the staged job in place of its target; a stop signal waits until it is done.
// False (errno and commitError set) when it cannot; the target is then as it was, unless
// the job was being written over it. Does nothing for a file written in place.
bool commitStagedFile(StagedFile& staged);

// Leaves the target as it was and removes whatever the staging made.
void discardStagedFile(StagedFile& staged);

// True when the name's file (as it was before the staging) is identity.
bool stagedTargetIs(const StagedFile& staged, const FileIdentity& identity);

// True when two plans or stagings would put their files in the same place: the same
// existing file, or the same new name in the same folder.
bool stagedSameTarget(const StagedFile& one, const StagedFile& other);

// For tests: whether a staging may be an unnamed file (O_TMPFILE); without, every
// staging has a hidden name, as on a file system that has no unnamed files.
void allowUnnamedStaging(bool allowed);
