// Output files that are put in place only whole: openStagedFile gives a descriptor on a
// file beside the name, commitStagedFile makes it take the name's place, and
// discardStagedFile (or any other end of the process, a signal included) leaves the
// name as it was. Devices, pipes and other files that are not regular are written in
// place.
#pragma once

#include "host/dos/file_identity.h"
#include "host/dos/streams.h"

#include <string>

struct StagedFile {
    std::string target;     // the file whose place is taken (a symbolic link's target)
    std::string temporary;  // the name beside it while it is written; empty when the
                            // file has no name yet (or is written in place)
    int fd = -1;            // the staging's own descriptor, kept until commit or discard
    bool inPlace = false;   // the name itself is written: a device, a pipe, ...
    bool targetExisted = false;
    FileIdentity targetIdentity;  // the regular file at target when it was opened
    FileIdentity folderIdentity;  // the folder of a new name, and the name in it
    std::string baseName;
};

// Opens path for writing. Returns a descriptor for the caller (its own, to close when
// done), or -1 with errno set. A regular file or a new name is staged; anything else is
// opened in place, emptied as creating it would.
int openStagedFile(StagedFile& staged, const std::string& path);

// Stages path (as openStagedFile does) and attaches stream to it, owning its descriptor.
// False (errno set) when it cannot; nothing is staged then.
bool createStagedStream(OutStream& stream, StagedFile& staged, const std::string& path,
                        bool textMode);

// Puts the staged file in place of its target. False (errno set) when it cannot; the
// target is then as it was. Does nothing for a file written in place.
bool commitStagedFile(StagedFile& staged);

// Leaves the target as it was and removes whatever the staging made.
void discardStagedFile(StagedFile& staged);

// True when the name's file (as it was before the staging) is identity.
bool stagedTargetIs(const StagedFile& staged, const FileIdentity& identity);

// True when two stagings would put their files in the same place: the same existing
// file, or the same new name in the same folder.
bool stagedSameTarget(const StagedFile& one, const StagedFile& other);
