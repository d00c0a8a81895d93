// Free space through statvfs on the drive's current directory: available blocks of
// one fragment each.
#include "host/dos/free_space.h"

#include "host/dos/drives.h"

#include <string>
#include <sys/statvfs.h>

DiskSpace hostFreeSpace(uint8_t drvno)
{
    DiskSpace space;
    int number = drvno == 0 ? currentDriveNumber() : drvno - 1;
    if (number < 0 || number >= 26)
        return space;
    std::string root, current;
    if (!driveDirectories(static_cast<char>('A' + number), root, current))
        return space;
    struct statvfs info;
    if (::statvfs(current.c_str(), &info) != 0)
        return space;
    // One "sector" per cluster of one fragment: the product is the available bytes.
    space.availableClusters = info.f_bavail;
    space.totalClusters = info.f_blocks;
    space.bytesPerSector = info.f_frsize;
    space.sectorsPerCluster = 1;
    return space;
}
