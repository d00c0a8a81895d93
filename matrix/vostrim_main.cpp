// vostrim: random integer test matrices for linear-equation solvers.
#include "host/dos/process.h"
#include "matrix/vostrim.h"

int main(int argc, char** argv)
{
    if (!keepStandardDescriptorsOpen())
        return 2;
    OutStream out, errors;
    attachStandardOutput(out);
    attachDescriptor(errors, 2, false);
    const std::vector<std::string> arguments(argv, argv + argc);
    if (helpOrVersionAsked(arguments, HelpPlace::Alone).empty() && !acceptClockSetting(errors))
        return 255;
    MatrixRun run;
    run.out = &out;
    run.clock = hostMatrixClock();
    return runVostrim(arguments, run, errors);
}
