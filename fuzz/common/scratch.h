// Private folders of the fuzz targets: made under the system's temporary directory
// once per process and removed when the process ends, with helpers to fill them.
#pragma once

#include <filesystem>
#include <string_view>

// A new empty folder whose name begins with prefix; removed at exit.
std::filesystem::path makeScratchFolder(const char* prefix);

// Writes bytes as the whole content of path, making the folders on the way.
void writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Number of descriptors the process holds open, to prove that a run gave back its own.
size_t openDescriptorCount();

// Ends the process at once, with a message, when a property of a run does not hold.
void requireThat(bool holds, const char* property);
