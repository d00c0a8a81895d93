// dravel: reports how many bytes are free on a drive. The two DOS services it asks are a
// seam (FreeSpaceDos), so that a test can answer them as any machine would.
#pragma once

#include "host/dos/free_space.h"
#include "host/dos/streams.h"

#include <cstdint>
#include <string>
#include <vector>

// The two DOS services dravel asks: get current drive (0 = A) and get free disk space.
// Both are called with context (a test's own machine, say; the host's needs none).
struct FreeSpaceDos {
    int (*currentDrive)(void* context) = nullptr;
    DiskSpace (*freeSpace)(void* context, uint8_t drvno) = nullptr;
    void* context = nullptr;
};

// The host's answers: drive C current, statvfs of the drive's current directory.
FreeSpaceDos hostFreeSpaceDos();

// Writes the report (or "Can't determine available space") to out. Returns 0 after a
// report, 1 when the space could not be determined, 2 after a message on errors when
// out failed. Exactly --help or --version answers on out instead (status 0 or 2).
int runDravel(const std::vector<std::string>& arguments, const FreeSpaceDos& dos, OutStream& out,
              OutStream& errors);
