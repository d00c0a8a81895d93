// The DOS "get free disk space" service on the host: the space available to the user
// on the file system of a drive's current directory, at full 64-bit width.
#pragma once

#include <cstdint>

// The service's answer. The fields are 64-bit so that modern disks are reported whole.
struct DiskSpace {
    uint64_t availableClusters = 0;
    uint64_t totalClusters = 0;
    uint64_t bytesPerSector = 0;
    uint64_t sectorsPerCluster = 0xFFFF;  // 0xFFFF marks an invalid drive
};

constexpr uint64_t kInvalidDrive = 0xFFFF;

// drvno: 0 the current drive, 1 = A, 2 = B, ... A drive that does not exist or cannot
// be asked answers sectorsPerCluster = kInvalidDrive.
DiskSpace hostFreeSpace(uint8_t drvno);
