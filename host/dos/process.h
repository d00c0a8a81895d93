// Start-up conventions that every program keeps on Linux: standard descriptors that are
// always open, the --help and --version answers, the clock's setting refused at start
// when it is no number, the words of a failed write, and the temporary folder.
#pragma once

#include "host/dos/streams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later becomes a standard stream. Call it first. False when it could not.
bool keepStandardDescriptorsOpen();

// Removes FONTCONFIG_FILE from the environment when it names no regular file of at most
// 1 MiB, so that junk there (a device, a pipe, a huge file) can neither hang nor swamp
// fontconfig: its default configuration is read then. A name that fontconfig looks for
// along its own folders is left to it. Call it at start, before any thread.
void dropUnsoundFontConfiguration();

// True when descriptor fd (0, 1 or 2) was closed when keepStandardDescriptorsOpen opened
// it on /dev/null: the program was started without it.
bool standardDescriptorWasClosed(int fd);

// Attaches out to standard output. Standard output that was closed when the program
// started takes nothing: its writes fail (EBADF), as they would have, rather than vanish
// into /dev/null.
void attachStandardOutput(OutStream& out);

// True when the clock's setting (SOURCE_DATE_EPOCH) may be used; otherwise writes the
// refusal's line to errors, and the program must end with status 255.
bool acceptClockSetting(OutStream& errors);

// Where the first "--" stands among the arguments (after the path), or their count when
// none does.
size_t doubleDashAt(const std::vector<std::string>& arguments);

// Where a program takes --help and --version.
enum class HelpPlace : uint8_t {
    Alone,             // as the one argument: any other list is the program's own (vostrim -1)
    BeforeDoubleDash,  // among any arguments before the first "--" (a program whose options
                       // never begin with '-'), "--help" first
};

// "--help" or "--version" when the arguments (the program's path first) ask for that
// answer, else empty.
std::string_view helpOrVersionAsked(const std::vector<std::string>& arguments, HelpPlace place);

// The answer to asked ("--help" or "--version"): usage, or "<program> <version>" and a
// line end, on out. Returns the exit status: 0, or failureStatus after a message on
// errors when out failed.
int answerHelpOrVersion(std::string_view asked, std::string_view program, std::string_view usage,
                        OutStream& out, OutStream& errors, int failureStatus = 2);

// The message of a write that failed: "cannot write <what>: <reason>".
std::string writeFailureText(std::string_view what, std::string_view reason);

// The system's text for errorNumber, that of EIO when it is 0 (a write that failed
// without saying why).
std::string_view errorText(int errorNumber);

// The folder for temporary files: TMPDIR, else /tmp.
std::string temporaryFolder();
