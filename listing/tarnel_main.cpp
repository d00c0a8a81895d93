// tarnel: prints text files as 2-up listings on a PCL laser printer.
#include "host/dos/process.h"
#include "listing/driver.h"
#include "listing/settings.h"

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    if (!keepStandardDescriptorsOpen())
        return 255;
    dropUnsoundFontConfiguration();
    static ListingRun run;
    std::vector<std::string> arguments(argv, argv + argc);
    attachDescriptor(run.console, 2, false);
    attachStandardOutput(run.standardOutput);
    // --help or --version anywhere before a "--" answers as when it stands alone; a failed
    // write ends with 255, as tarnel's other write failures do.
    const std::string_view asked = helpOrVersionAsked(arguments, HelpPlace::BeforeDoubleDash);
    if (!asked.empty())
        return answerHelpOrVersion(asked, "tarnel", helpText(arguments[0]), run.standardOutput,
                                   run.console, 255);
    int status = runListing(run, arguments);
    streamFlush(run.standardOutput);
    streamFlush(run.console);
    return status;
}
