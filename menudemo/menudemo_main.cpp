// menudemo: pull-down menus over a random line figure on a 320 x 200 screen.
#include "host/dos/process.h"
#include "menudemo/navigation.h"

namespace {

constexpr const char* kUsageText =
    "usage: menudemo\n"
    "pull-down menus over a random line figure: the arrow keys move, Enter chooses,\n"
    "Escape ends; keys may be piped in on standard input\n";

}  // namespace

int main(int argc, char** argv)
{
    if (!keepStandardDescriptorsOpen())
        return 2;
    OutStream out, errors;
    attachStandardOutput(out);
    attachDescriptor(errors, 2, false);
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const std::string_view asked = helpOrVersionAsked(arguments, HelpPlace::Alone);
        !asked.empty())
        return answerHelpOrVersion(asked, "menudemo", kUsageText, out, errors);
    if (!acceptClockSetting(errors))
        return 255;
    return menudemoMain();
}
