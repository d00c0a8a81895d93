// dravel: reports the free space of a drive in bytes.
#include "freespace/dravel.h"
#include "host/dos/process.h"

int main(int argc, char** argv)
{
    if (!keepStandardDescriptorsOpen())
        return 2;
    OutStream out, errors;
    attachStandardOutput(out);
    attachDescriptor(errors, 2, false);
    return runDravel(std::vector<std::string>(argv, argv + argc), hostFreeSpaceDos(), out, errors);
}
