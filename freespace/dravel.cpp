#include "freespace/dravel.h"

#include "common/ascii.h"
#include "host/drives.h"

FreeSpaceDos hostFreeSpaceDos()
{
    FreeSpaceDos dos;
    dos.currentDrive = currentDriveNumber;
    dos.freeSpace = hostFreeSpace;
    return dos;
}

int runDravel(const std::vector<std::string>& arguments, const FreeSpaceDos& dos, OutStream& out)
{
    unsigned char curdrv = static_cast<unsigned char>('A' + dos.currentDrive());
    std::string drive = arguments.size() >= 2 ? arguments[1] : std::string();
    unsigned char letter = curdrv;
    uint8_t drvno = 0;
    if (!drive.empty()) {
        letter = static_cast<unsigned char>(upperAscii(drive[0]));
        drvno = static_cast<uint8_t>(letter - 64);
    }
    DiskSpace space = dos.freeSpace(drvno);
    if (space.sectorsPerCluster == kInvalidDrive) {
        streamWrite(out, "Can't determine available space");
        streamFlush(out);
        return 1;
    }
    // Reported at full width: a modern disk holds more than 2^32 free bytes.
    uint64_t freeBytes = space.availableClusters * space.bytesPerSector * space.sectorsPerCluster;
    streamWrite(out, "Space available on drive ");
    streamPut(out, static_cast<char>(letter));
    streamWrite(out, ": = ");
    putUnsigned(out, freeBytes);
    streamPut(out, '\n');
    streamFlush(out);
    return 0;
}
