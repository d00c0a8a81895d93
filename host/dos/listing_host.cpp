// The host's table of a listing run's services, over the host layer's own functions.
#include "host/dos/listing_host.h"

#include "host/dos/console.h"
#include "host/dos/drives.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The unnamed first parameter takes the table's context, which is null here; the wrapper drops it
// so that the plain function fits the table's signature.
int64_t hostNow(void*) { return hostTime(); }

CalendarTime hostCalendar(void*, int64_t seconds) { return localCalendar(seconds); }

bool hostFindFirst(void*, FolderListings& folders, DirSearch& search, std::string_view mask,
                   uint16_t attributes, FoundFile& found)
{
    // Passing folders selects the overload that reuses listings; search.shared then points into
    // folders, which must outlive the search.
    return findFirst(search, folders, mask, attributes, found);
}

bool hostFindNext(void*, DirSearch& search, FoundFile& found) { return findNext(search, found); }

bool hostResolveFile(void*, std::string_view dosPath, std::string& hostPath)
{
    return resolveExisting(dosPath, hostPath);
}

bool hostOpenFile(void*, const std::string& hostPath, InStream& in)
{
    return openInFile(in, hostPath);
}

void hostCopyStandardInput(void*, StandardInputCopy& copy) { copyStandardInput(copy, 0); }

bool hostOpenStandardInput(void*, const StandardInputCopy& copy, InStream& in)
{
    return openStandardInputCopy(copy, in);
}

// The answer to the confirmation from the terminal (/dev/tty) as readAnswerLine reads it;
// -1 when the process has no terminal.
int readTerminalAnswer()
{
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The first byte comes back as 0 to 255, so "y" and Enter answer 121; end of input gives the
    // same -1 as a missing terminal.
    const int answer = readAnswerLine(fd);
    ::close(fd);
    return answer;
}

int hostReadAnswer(void*, bool fromTerminal)
{
    return fromTerminal ? readTerminalAnswer() : readAnswerLine(0);
}

// The pointer leads into the environment itself, so a later setenv or unsetenv of that name can
// invalidate it.
const char* hostVariable(void*, const char* name) { return std::getenv(name); }

}  // namespace

ListingHost hostListingServices()
{
    // context stays null, and an operation left out below would stay null too and could not be
    // called.
    ListingHost host;
    host.now = hostNow;
    host.calendar = hostCalendar;
    host.findFirst = hostFindFirst;
    host.findNext = hostFindNext;
    host.resolveFile = hostResolveFile;
    host.openFile = hostOpenFile;
    host.copyStandardInput = hostCopyStandardInput;
    host.openStandardInput = hostOpenStandardInput;
    host.readAnswer = hostReadAnswer;
    host.variable = hostVariable;
    return host;
}
