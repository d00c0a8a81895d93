// tarnel: prints text files as 2-up listings on a PCL laser printer.
#include "host/dos/process.h"
#include "listing/driver.h"
#include "listing/settings.h"

#include <string>
#include <vector>

namespace {

// --help gives the usage text that a run without a mask writes, on standard output; a
// failed write ends with 255, as tarnel's other write failures do.
int answerHelpOrVersion(ListingRun& run, const std::vector<std::string>& arguments)
{
    std::string usage;
    attachMemory(run.console, usage, false);
    showUsage(run, arguments[0]);
    streamFlush(run.console);
    attachDescriptor(run.console, 2, false);
    return answerHelpOrVersion(arguments, "tarnel", usage, run.standardOutput, run.console, 255);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!keepStandardDescriptorsOpen())
        return 255;
    static ListingRun run;
    std::vector<std::string> arguments(argv, argv + argc);
    attachDescriptor(run.console, 2, false);
    attachDescriptor(run.standardOutput, 1, false);
    if (isHelpOrVersion(arguments))
        return answerHelpOrVersion(run, arguments);
    int status = runListing(run, arguments);
    streamFlush(run.standardOutput);
    streamFlush(run.console);
    return status;
}
