// tarnel: prints text files as 2-up listings on a PCL laser printer.
#include "listing/listing_run.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    static ListingRun run;
    std::vector<std::string> arguments(argv, argv + argc);
    attachDescriptor(run.console, 2, false);
    attachDescriptor(run.standardOutput, 1, false);
    int status = runListing(run, arguments);
    streamFlush(run.standardOutput);
    streamFlush(run.console);
    return status;
}
