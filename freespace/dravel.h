// dravel: reports the free space of a drive. The DOS services are a seam (FreeSpaceDos)
// so that tests can answer them; runDravel is the whole program.
#pragma once

#include "host/free_space.h"
#include "host/streams.h"

#include <cstdint>
#include <string>
#include <vector>

// The two DOS services dravel asks: get current drive (0 = A) and get free disk space.
struct FreeSpaceDos {
    int (*currentDrive)() = nullptr;
    DiskSpace (*freeSpace)(uint8_t drvno) = nullptr;
};

// The host's answers: drive C current, statvfs of the drive's current directory.
FreeSpaceDos hostFreeSpaceDos();

// Writes the report (or "Can't determine available space") to out.
// Returns 0 after a report, 1 when the space could not be determined.
int runDravel(const std::vector<std::string>& arguments, const FreeSpaceDos& dos, OutStream& out);
