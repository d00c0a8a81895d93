// The file of a loadable module: findModuleFile looks for it along the folders that the
// program's own loading would search, moduleFileIsWhole checks that the file holds every
// part that loading maps (a cut file would fault when its missing pages are read), and
// loadModuleEntry does both before it maps the module and finds its entry.
#pragma once

#include <string>

// The first folder of the program's library search that holds name: the full path, or
// empty when none does.
std::string findModuleFile(const char* name);

// True when path is a 64-bit ELF file whose headers and loaded segments lie within it.
// Otherwise false, with problem saying what is wrong.
bool moduleFileIsWhole(const std::string& path, std::string& problem);

// The address of the function entry of the module name, found and checked as above and
// mapped for good. Null, with reason set (the file's problem or the loader's), when it
// cannot be loaded.
void* loadModuleEntry(const char* name, const char* entry, std::string& reason);
