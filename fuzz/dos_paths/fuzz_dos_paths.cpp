// DOS paths and the directory search on any text. The input holds up to three parts
// split at NUL bytes: a DOS path, then a name and a pattern. The path is resolved as an
// existing file, as a file to create and as a directory, and searched as a mask, on
// private drives C and D; the name and the pattern are matched. Every resolved path
// stays inside its drive's root, the files found are exactly those the reference
// matcher picks (by a search that reads the folder and by one over the listings that
// earlier searches read), and the host matcher agrees with the reference on name and
// pattern.
#include "fuzz/common/scratch.h"
#include "fuzz/dos_paths/reference_match.h"
#include "host/dos/dir_search.h"
#include "host/dos/drives.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string gRootC;  // canonical roots of the private drives
std::string gRootD;

const char* const kFilesC[] = {
    "A.TXT",
    "a.txt",
    "AB.TXT",
    "ABC.TXT",
    "README",
    "readme.md",
    "x.tar.gz",
    "trailing.",
    "name.with.dots.txt",
    "LONGFILENAME.TEXT",
    "sp ace.txt",
    ".hidden",
    "SRC/MAIN.C",
    "SRC/Util.H",
    "src/lower.c",
    "Src2/Inner/deep.txt",
};
const char* const kFilesD[] = {"D.TXT", "SUB/E.TXT"};

void makeDrives(const fs::path& folder)
{
    for (const char* name : kFilesC)
        writeWholeFile(folder / "c" / name, name);
    for (const char* name : kFilesD)
        writeWholeFile(folder / "d" / name, name);
    fs::create_directory(folder / "c" / "DIR.TXT");                // folders are never found
    fs::create_symlink("A.TXT", folder / "c" / "LINK.TXT");        // a link to a file is
    fs::create_symlink("missing", folder / "c" / "DANGLING.TXT");  // one to nothing is not
    fs::create_directory_symlink("SRC", folder / "c" / "LINKDIR");
    gRootC = fs::canonical(folder / "c").string();
    gRootD = fs::canonical(folder / "d").string();
}

std::vector<std::string_view> partsOf(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (int i = 0; i < 3 && !rest.empty(); ++i) {
        size_t end = rest.find('\0');
        parts.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    while (parts.size() < 3)
        parts.emplace_back();
    return parts;
}

// The root of the drive a DOS path names; empty when it names no drive.
std::string rootOf(std::string_view dosPath)
{
    if (dosPath.size() < 2 || dosPath[1] != ':')
        return gRootC;
    char letter = dosPath[0];
    return letter == 'c' || letter == 'C' ? gRootC : letter == 'd' || letter == 'D' ? gRootD : "";
}

// True when path is root or below it, without a "." or ".." component on the way.
bool liesInside(const std::string& path, const std::string& root)
{
    if (path == root)
        return true;
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 ||
        path[root.size()] != '/')
        return false;
    std::string_view below = std::string_view(path).substr(root.size() + 1);
    if (below.find('\0') != std::string_view::npos)
        return false;
    while (!below.empty()) {
        size_t slash = below.find('/');
        std::string_view part = below.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        below = slash == std::string_view::npos ? std::string_view() : below.substr(slash + 1);
    }
    return true;
}

bool canonicallyInside(const fs::path& path, const std::string& root)
{
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return !error && liesInside(real.string(), root);
}

void checkResolution(std::string_view dosPath)
{
    const std::string root = rootOf(dosPath);
    std::string existing;
    if (resolveExisting(dosPath, existing)) {
        requireThat(!root.empty(), "only a drive's paths resolve");
        requireThat(liesInside(existing, root), "an existing path lies inside its drive");
        requireThat(canonicallyInside(existing, root),
                    "an existing path is there, inside its drive");
    }
    std::string directory;
    if (resolveDirectory(dosPath, directory))
        requireThat(directory == existing, "a directory resolves as an existing path does");
    std::string created;
    if (resolveForCreate(dosPath, created)) {
        requireThat(!root.empty(), "only a drive's paths resolve for creating");
        requireThat(liesInside(created, root) && created != root,
                    "a file to create lies inside its drive");
        fs::path place(created);
        requireThat(canonicallyInside(place.parent_path(), root),
                    "a file is created in a folder of its drive");
    }
}

// The files a search for mask must find, in their order: the ordinary files of the
// mask's folder that the reference matches.
std::vector<std::string> expectedFinds(std::string_view mask)
{
    size_t colon = mask.rfind(':');
    if (colon != std::string_view::npos && colon != 1)
        return {};
    size_t separator = mask.find_last_of("/\\");
    size_t patternStart = separator != std::string_view::npos ? separator + 1
                          : colon != std::string_view::npos   ? 2
                                                              : 0;
    std::string_view pattern = mask.substr(patternStart);
    std::string folder;
    if (pattern.empty() || !resolveDirectory(mask.substr(0, patternStart), folder))
        return {};
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name[0] != '.' && entry.is_regular_file(error) && referenceMatch(name, pattern))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string inCapitals(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The folders the searches over shared listings have read: the drives never change, so
// one reading of each folder serves every input.
FolderListings gFolders;

// Searches mask with a reading of its own, or over the shared listings.
bool startSearch(DirSearch& search, std::string_view mask, bool shared, FoundFile& found)
{
    return shared ? findFirst(search, gFolders, mask, 0x21, found)
                  : findFirst(search, mask, 0x21, found);
}

void checkSearch(std::string_view mask, bool shared)
{
    std::vector<std::string> expected = expectedFinds(mask);
    DirSearch search;
    FoundFile found;
    size_t count = 0;
    for (bool more = startSearch(search, mask, shared, found); more;
         more = findNext(search, found)) {
        requireThat(count < expected.size(), "the search finds no file the reference leaves out");
        requireThat(found.name == inCapitals(expected[count]),
                    "the search finds in byte order, in capitals");
        requireThat(fs::path(found.hostPath).filename() == expected[count],
                    "the file found is the one named");
        requireThat(found.size == static_cast<int64_t>(fs::file_size(found.hostPath)),
                    "the size is the file's");
        ++count;
    }
    requireThat(count == expected.size(), "the search finds every file the reference picks");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    requireThat(referenceKnowsTheExamples(), "the reference matcher knows the host's examples");
    fs::path folder = makeScratchFolder("dos_paths");
    makeDrives(folder);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        ::unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
    ::setenv("DOS_DRIVE_C", gRootC.c_str(), 1);
    ::setenv("DOS_DRIVE_D", (folder / "d").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string_view> parts = partsOf(data, size);
    checkResolution(parts[0]);
    checkSearch(parts[0], false);
    checkSearch(parts[0], true);
    requireThat(matchesDosPattern(parts[1], parts[2]) == referenceMatch(parts[1], parts[2]),
                "the host matcher agrees with the reference");
    return 0;
}
