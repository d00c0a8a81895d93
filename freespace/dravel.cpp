#include "freespace/dravel.h"

#include "common/ascii.h"
#include "host/dos/drives.h"
#include "host/dos/process.h"

#include <string_view>

namespace {

int hostCurrentDrive(void*) { return currentDriveNumber(); }
DiskSpace hostDriveSpace(void*, uint8_t drvno) { return hostFreeSpace(drvno); }

constexpr std::string_view kUsageText =
    "usage: dravel [drive]\n"
    "reports the bytes free on a drive (C, c or C:), the current drive when none is given\n";

// A report that did not reach standard output: a short message, status 2.
int reportWriteFailure(const OutStream& out, OutStream& errors)
{
    streamWrite(errors, "dravel: ");
    streamWrite(errors, writeFailureText("the report", errorText(out.errorNumber)));
    streamWrite(errors, "\n");
    streamFlush(errors);
    return 2;
}

}  // namespace

FreeSpaceDos hostFreeSpaceDos()
{
    FreeSpaceDos dos;
    dos.currentDrive = hostCurrentDrive;
    dos.freeSpace = hostDriveSpace;
    return dos;
}

int runDravel(const std::vector<std::string>& arguments, const FreeSpaceDos& dos, OutStream& out,
              OutStream& errors)
{
    if (const std::string_view asked = helpOrVersionAsked(arguments, HelpPlace::Alone);
        !asked.empty())
        return answerHelpOrVersion(asked, "dravel", kUsageText, out, errors);
    unsigned char curdrv = static_cast<unsigned char>('A' + dos.currentDrive(dos.context));
    std::string drive = arguments.size() >= 2 ? arguments[1] : std::string();
    unsigned char letter = curdrv;
    uint8_t drvno = 0;
    if (!drive.empty()) {
        letter = static_cast<unsigned char>(upperAscii(drive[0]));
        drvno = static_cast<uint8_t>(letter - 64);
    }
    DiskSpace space = dos.freeSpace(dos.context, drvno);
    int status = 1;
    if (space.sectorsPerCluster == kInvalidDrive) {
        streamWrite(out, "Can't determine available space");
    } else {
        // Reported at full width: a modern disk holds more than 2^32 free bytes.
        uint64_t freeBytes =
            space.availableClusters * space.bytesPerSector * space.sectorsPerCluster;
        streamWrite(out, "Space available on drive ");
        streamPut(out, static_cast<char>(letter));
        streamWrite(out, ": = ");
        putUnsigned(out, freeBytes);
        streamPut(out, '\n');
        status = 0;
    }
    if (!streamFlush(out))
        return reportWriteFailure(out, errors);
    return status;
}
