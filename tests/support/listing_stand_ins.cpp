// The stand-ins' operations: each does the test's part, or hands on to the host's.
#include "tests/support/listing_stand_ins.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Each function gets its ListingStandIns back through the context pointer, and where it hands a
// call on, it uses the same slot of real with real's own context. The folder's files are tied
// together by path: a search gives a found file a host path made of this prefix and its name, and
// opening a path with the prefix looks that name up in the folder again. A search keeps its place
// in DirSearch, and contents reach the run through descriptors on files in memory.
constexpr std::string_view kFolderPrefix = "stand-in:";

ListingStandIns& standIns(void* context) { return *static_cast<ListingStandIns*>(context); }

// A descriptor on a file in memory holding bytes, at its start; -1 when none can be made.
int memoryFile(const std::string& bytes)
{
    const int fd = ::memfd_create("stand-in", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // A short write counts as a failure. The offset goes back to 0 because the write left it at
    // the end, where a reader would find nothing.
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int64_t standInNow(void* context)
{
    ListingStandIns& s = standIns(context);
    return s.now ? *s.now : s.real.now(s.real.context);
}

CalendarTime standInCalendar(void* context, int64_t seconds)
{
    ListingStandIns& s = standIns(context);
    return s.real.calendar(s.real.context, seconds);
}

void foundIn(const ListingStandIns& s, size_t position, FoundFile& found)
{
    const StandInFile& file = s.folder[position];
    found = FoundFile{};
    found.name = file.name;
    found.size = static_cast<int64_t>(file.bytes.size());
    found.time = file.time;
    found.date = file.date;
    found.hostPath = std::string(kFolderPrefix) + file.name;
    found.identity.device = 1;  // no file of the host's
    // Counted from 1, so that two entries of the folder never share an identity, even under the
    // same name.
    found.identity.inode = position + 1;
}

bool standInFindNext(void* context, DirSearch& search, FoundFile& found)
{
    ListingStandIns& s = standIns(context);
    if (!s.useFolder)
        return s.real.findNext(s.real.context, search, found);
    // The matches are positions in the folder, not files, so the folder must keep its order and
    // length while a search is under way.
    if (search.next >= search.matches.size())
        return false;
    foundIn(s, search.matches[search.next++], found);
    return true;
}

bool standInFindFirst(void* context, FolderListings& folders, DirSearch& search,
                      std::string_view mask, uint16_t attributes, FoundFile& found)
{
    ListingStandIns& s = standIns(context);
    if (!s.useFolder)
        return s.real.findFirst(s.real.context, folders, search, mask, attributes, found);
    search = DirSearch{};
    // A mask with a drive or directory finds nothing: "C:*.TXT" leaves the matches empty, and the
    // call below returns false.
    if (mask.find_first_of("/\\:") == std::string_view::npos)
        for (size_t i = 0; i < s.folder.size(); ++i)
            if (matchesDosPattern(s.folder[i].name, mask))
                search.matches.push_back(i);
    return standInFindNext(context, search, found);
}

bool standInResolveFile(void* context, std::string_view dosPath, std::string& hostPath)
{
    ListingStandIns& s = standIns(context);
    return s.real.resolveFile(s.real.context, dosPath, hostPath);
}

bool standInOpenFile(void* context, const std::string& hostPath, InStream& in)
{
    ListingStandIns& s = standIns(context);
    // Goes by the path and not by useFolder, so a host file can still be opened while the folder
    // is in use.
    if (!hostPath.starts_with(kFolderPrefix))
        return s.real.openFile(s.real.context, hostPath, in);
    const std::string name = hostPath.substr(kFolderPrefix.size());
    // The first file of that name wins; a second one with the same name is found by searches, but
    // its bytes are never reached.
    for (const StandInFile& file : s.folder) {
        if (file.name != name)
            continue;
        if (!file.readable) {
            errno = EACCES;
            return false;
        }
        const int fd = memoryFile(file.bytes);
        if (fd < 0)
            return false;
        attachInDescriptor(in, fd);
        // The descriptor was made for this opening alone, so the stream owns it.
        in.ownsDescriptor = true;
        return true;
    }
    errno = ENOENT;
    return false;
}

void standInCopyStandardInput(void* context, StandardInputCopy& copy)
{
    ListingStandIns& s = standIns(context);
    // The first setting that applies decides: closed, then the test's descriptor, then the bytes,
    // then the host's input.
    if (s.standardInputClosed) {
        copy.taken = true;
        return;
    }
    if (s.standardInputDescriptor >= 0) {
        copyStandardInput(copy, s.standardInputDescriptor);
        return;
    }
    if (!s.standardInput) {
        s.real.copyStandardInput(s.real.context, copy);
        return;
    }
    const int fd = memoryFile(*s.standardInput);
    copyStandardInput(copy, fd);
    if (fd >= 0)
        ::close(fd);
}

bool standInOpenStandardInput(void* context, const StandardInputCopy& copy, InStream& in)
{
    ListingStandIns& s = standIns(context);
    return s.real.openStandardInput(s.real.context, copy, in);
}

int standInReadAnswer(void* context, bool fromTerminal)
{
    ListingStandIns& s = standIns(context);
    s.answerFromTerminal = fromTerminal;
    ++s.answersRead;
    // Gives the first byte of the answer, and the same one at each call. The cast keeps a byte of
    // 255 apart from the -1 that stands for no answer or an empty one.
    return s.answer && !s.answer->empty() ? static_cast<unsigned char>((*s.answer)[0]) : -1;
}

const char* standInVariable(void* context, const char* name)
{
    ListingStandIns& s = standIns(context);
    return s.real.variable(s.real.context, name);
}

}  // namespace

// The table points at this object, which must outlive it and stay where it is. Fields are read at
// each call, so a test can change them after the table is made.
ListingHost ListingStandIns::table()
{
    ListingHost host;
    host.now = standInNow;
    host.calendar = standInCalendar;
    host.findFirst = standInFindFirst;
    host.findNext = standInFindNext;
    host.resolveFile = standInResolveFile;
    host.openFile = standInOpenFile;
    host.copyStandardInput = standInCopyStandardInput;
    host.openStandardInput = standInOpenStandardInput;
    host.readAnswer = standInReadAnswer;
    host.variable = standInVariable;
    host.context = this;
    return host;
}

}  // namespace testsupport
