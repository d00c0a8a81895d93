// Start-up conventions that every program keeps on Linux: standard descriptors that are
// always open, and the --help and --version answers.
#pragma once

#include "host/dos/streams.h"

#include <string>
#include <string_view>
#include <vector>

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later becomes a standard stream. Call it first. False when it could not.
bool keepStandardDescriptorsOpen();

// True for an argument list of exactly "--help" or exactly "--version" (after the path).
bool isHelpOrVersion(const std::vector<std::string>& arguments);

// Writes usage for --help, or "<program> <version>" and a line end for --version, to out.
// Returns the exit status: 0, or failureStatus after a message on errors when out failed.
int answerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                        std::string_view usage, OutStream& out, OutStream& errors,
                        int failureStatus = 2);

// The same answer for asked, "--help" or "--version", wherever the program found it.
int writeHelpOrVersion(std::string_view asked, std::string_view program, std::string_view usage,
                       OutStream& out, OutStream& errors, int failureStatus = 2);
