// Stand-ins for the host services of a listing run: a folder held in memory (its files
// found by the run's masks, opened from memory, or refused as a file without read
// permission is), the answer typed to the confirmation, standard input's bytes (or a
// closed standard input), and a fixed clock. What a test leaves unset is the host's own.
#pragma once

#include "host/dos/listing_host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct StandInFile {
    std::string name;  // as found, in capitals
    std::string bytes;
    uint16_t time = 0;  // DOS packed time and date
    uint16_t date = 0;
    bool readable = true;  // false: opening it fails with EACCES
};

struct ListingStandIns {
    ListingHost real = hostListingServices();
    // The folder: the files that masks without a directory find (in this order), when
    // useFolder; the host's folders otherwise.
    bool useFolder = false;
    std::vector<StandInFile> folder;
    // The answer line typed to the confirmation; none: the end of input.
    std::optional<std::string> answer;
    bool answerFromTerminal = false;  // where the run asked for it (set by the run)
    int answersRead = 0;
    // Standard input: its bytes, or closed, or read from a descriptor of the test's;
    // none: the host's.
    std::optional<std::string> standardInput;
    bool standardInputClosed = false;
    int standardInputDescriptor = -1;
    // The clock's seconds; none: the host's.
    std::optional<int64_t> now;

    // The table, with this as its context.
    ListingHost table();
};

}  // namespace testsupport
