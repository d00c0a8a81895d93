// Drive roots from the environment, made canonical; DOS paths resolved one component
// at a time against the host's directories.
#include "host/dos/drives.h"

#include "common/ascii.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The directory's canonical path when it exists (so that a root named through a link
// or relatively still contains the working directory, which getcwd gives canonical);
// otherwise the text made absolute, without trailing slashes (but keeping "/").
std::string normalisedDirectory(std::string path)
{
    // An empty text would fail realpath and then count as relative, giving the working directory
    // instead of the root.
    if (path.empty())
        return std::string(1, '/');
    // Given a null buffer, realpath allocates the result itself, so it is copied and then freed
    // here. Everything after this block runs only when realpath failed.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string canonical = real;
        std::free(real);
        return canonical;
    }
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        std::string base = cwd ? cwd : "/";
        std::free(cwd);
        path = base + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Compares text only, so both paths must be canonical. The slash test keeps to whole components:
// with root "/srv/dos", "/srv/dos/a" is inside but "/srv/dosx" is not.
bool isInside(const std::string& path, const std::string& root)
{
    // The root "/" already ends in the slash that the test below looks for after it, so "/home"
    // would fail there.
    if (root == "/")
        return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string joinHost(const std::string& directory, std::string_view name)
{
    std::string out = directory;
    if (out.empty() || out.back() != '/')
        out += '/';
    out.append(name);
    return out;
}

// stat follows links, so a link whose target is gone counts as absent, as does a path that stat
// cannot reach.
bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds name in directory, exactly or else ignoring case (the first such entry in
// byte order, so the choice is repeatable). Either way only an entry that is there
// counts: a link that leads nowhere is passed over.
bool findComponent(const std::string& directory, std::string_view name, std::string& found)
{
    std::string exact = joinHost(directory, name);
    // An exact match wins without reading the directory, so "readme" finds itself even when
    // "README" lies beside it.
    if (exists(exact)) {
        found = exact;
        return true;
    }
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    std::string best;
    bool have = false;
    while (struct dirent* item = ::readdir(dir)) {
        std::string_view entry(item->d_name);
        if (entry == "." || entry == "..")
            continue;
        // readdir gives no fixed order, so the smallest name is kept: for "readme", "README" beats
        // "Readme" because 'E' sorts before 'e'. The stat in exists comes last and runs only for
        // an entry that would win.
        if (equalsIgnoringCase(entry, name) && (!have || entry < std::string_view(best)) &&
            exists(joinHost(directory, entry))) {
            best = std::string(entry);
            have = true;
        }
    }
    ::closedir(dir);
    if (!have)
        return false;
    found = joinHost(directory, best);
    return true;
}

// The components are views into the DOS path given to splitDosPath, so that text must outlive this
// struct.
struct SplitPath {
    std::string root;
    std::string start;  // host directory where the walk begins
    std::vector<std::string_view> components;
};

bool splitDosPath(std::string_view dosPath, SplitPath& out)
{
    char letter = 'C';
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        letter = dosPath[0];
        dosPath.remove_prefix(2);
    }
    std::string current;
    if (!driveDirectories(letter, out.root, current))
        return false;
    // Tested after the drive prefix is gone: "D:\x" starts at the root of D, "D:x" at its current
    // directory.
    bool absolute = !dosPath.empty() && (dosPath[0] == '/' || dosPath[0] == '\\');
    out.start = absolute ? out.root : current;
    size_t begin = 0;
    // Each round takes one piece and steps past its separator. For "a\b" the pieces end at 1 and
    // 3, then begin is 4, beyond the size of 3, and the loop stops.
    while (begin <= dosPath.size()) {
        size_t end = dosPath.find_first_of("/\\", begin);
        if (end == std::string_view::npos)
            end = dosPath.size();
        // Leading, doubled and trailing separators leave empty pieces, which are dropped.
        if (end > begin)
            out.components.push_back(dosPath.substr(begin, end - begin));
        begin = end + 1;
    }
    return true;
}

// Works on the text: ".." after a linked directory returns to the folder holding the link, not to
// the parent of the link's target. At the root it stays put, as DOS does.
std::string parentOf(const std::string& path, const std::string& root)
{
    if (path == root)
        return path;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// "README." names README: a single trailing dot means "no extension".
std::string_view withoutTrailingDot(std::string_view name)
{
    // "README." becomes "README", while "." and "A.." stay as they are, so the special names "."
    // and ".." survive.
    if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.')
        name.remove_suffix(1);
    return name;
}

// Resolves the first count components from split.start; a count of 0 yields the start itself. On
// failure, here holds the part reached so far.
bool walk(const SplitPath& split, size_t count, std::string& here)
{
    here = split.start;
    for (size_t i = 0; i < count; ++i) {
        std::string_view part = split.components[i];
        if (part == ".")
            continue;
        if (part == "..") {
            here = parentOf(here, split.root);
            continue;
        }
        std::string next;
        if (!findComponent(here, part, next))
            return false;
        here = next;
    }
    return true;
}

}  // namespace

// Must agree with the 'C' that splitDosPath assumes when a path names no drive.
int currentDriveNumber() { return 2; }

bool driveDirectories(char letter, std::string& root, std::string& current)
{
    char upper = upperAscii(letter);
    if (upper < 'A' || upper > 'Z')
        return false;
    std::string variable = "DOS_DRIVE_";
    variable += upper;
    const char* value = std::getenv(variable.c_str());
    if (upper == 'C') {
        // A variable that is set but empty counts as unset, for C as for the other letters below.
        root = normalisedDirectory(value && *value ? value : "/");
        if (!isDirectory(root))
            return false;
        char* cwd = ::getcwd(nullptr, 0);
        std::string working = cwd ? cwd : "";
        std::free(cwd);
        // Only C follows the process's working directory. With root "/srv/dos", working in
        // "/srv/dos/a" gives that folder, while "/home" or a failed getcwd gives the root.
        current = (!working.empty() && isInside(working, root)) ? working : root;
        return true;
    }
    if (value == nullptr || *value == '\0')
        return false;
    root = normalisedDirectory(value);
    current = root;
    return isDirectory(root);
}

bool resolveExisting(std::string_view dosPath, std::string& hostPath)
{
    SplitPath split;
    if (!splitDosPath(dosPath, split))
        return false;
    // Texts such as "", "D:" or "\" have no components and name the starting directory itself.
    if (split.components.empty()) {
        hostPath = split.start;
        return true;
    }
    std::string_view last = split.components.back();
    std::string_view trimmed = withoutTrailingDot(last);
    // The name without its dot is tried first, so "README." finds README when both exist; the
    // typed form is put back for the second walk.
    if (trimmed.size() != last.size()) {
        split.components.back() = trimmed;
        if (walk(split, split.components.size(), hostPath))
            return true;
        split.components.back() = last;
    }
    return walk(split, split.components.size(), hostPath);
}

bool resolveForCreate(std::string_view dosPath, std::string& hostPath)
{
    SplitPath split;
    // Without a component there is no file name to create, and the count of size - 1 below would
    // wrap around.
    if (!splitDosPath(dosPath, split) || split.components.empty())
        return false;
    std::string_view last = withoutTrailingDot(split.components.back());
    if (last == "." || last == "..")
        return false;
    std::string directory;
    if (!walk(split, split.components.size() - 1, directory))
        return false;
    hostPath = joinHost(directory, last);
    return true;
}

bool resolveDirectory(std::string_view dosDirectory, std::string& hostPath)
{
    return resolveExisting(dosDirectory, hostPath);
}
