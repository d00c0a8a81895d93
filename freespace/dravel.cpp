#include "freespace/dravel.h"

#include "host/drives.h"

namespace {

int hostCurrentDrive(void*) { return currentDriveNumber(); }
DiskSpace hostDriveSpace(void*, uint8_t drvno) { return hostFreeSpace(drvno); }

}  // namespace

FreeSpaceDos hostFreeSpaceDos()
{
    FreeSpaceDos dos;
    dos.currentDrive = hostCurrentDrive;
    dos.freeSpace = hostDriveSpace;
    return dos;
}

int runDravel(const std::vector<std::string>& arguments, const FreeSpaceDos& dos, OutStream& out)
{
    unsigned char curdrv = static_cast<unsigned char>('A' + dos.currentDrive(dos.context));
    std::string drive = arguments.size() >= 2 ? arguments[1] : std::string();
    unsigned char letter = curdrv;
    uint8_t drvno = 0;
    if (!drive.empty()) {
        letter = static_cast<unsigned char>(drive[0]);
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<unsigned char>(letter - 'a' + 'A');
        drvno = static_cast<uint8_t>(letter - 64);
    }
    DiskSpace space = dos.freeSpace(dos.context, drvno);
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
