// dravel: reports the free space of a drive in bytes.
#include "freespace/dravel.h"

int main(int argc, char** argv)
{
    OutStream out;
    attachDescriptor(out, 1, false);
    return runDravel(std::vector<std::string>(argv, argv + argc), hostFreeSpaceDos(), out);
}
