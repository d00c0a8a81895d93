// tarnel: prints text files as 2-up listings on a PCL laser printer.
#include "host/dos/process.h"
#include "listing/driver.h"
#include "listing/settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// --help gives the usage text that a run without a mask writes and the host's part after
// it, on standard output; a failed write ends with 255, as tarnel's other write failures do.
int answerHelpOrVersion(ListingRun& run, const std::vector<std::string>& arguments,
                        std::string_view asked)
{
    std::string usage;
    attachMemory(run.console, usage, false);
    showUsage(run, arguments[0]);
    showHostHelp(run);
    streamFlush(run.console);
    attachDescriptor(run.console, 2, false);
    return writeHelpOrVersion(asked, "tarnel", usage, run.standardOutput, run.console, 255);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!keepStandardDescriptorsOpen())
        return 255;
    dropUnsoundFontConfiguration();
    static ListingRun run;
    std::vector<std::string> arguments(argv, argv + argc);
    attachDescriptor(run.console, 2, false);
    attachDescriptor(run.standardOutput, 1, false);
    // --help or --version anywhere before a "--" answers as when it stands alone.
    const std::string_view asked = helpOrVersionAsked(arguments);
    if (!asked.empty())
        return answerHelpOrVersion(run, arguments, asked);
    int status = runListing(run, arguments);
    streamFlush(run.standardOutput);
    streamFlush(run.console);
    return status;
}
