// The ordinary C++ entry point on POSIX desktops.
#if defined(_WIN32)
#error "EntryPosix.cpp is for POSIX desktops; Windows builds EntryWin32.cpp"
#endif

#include "platform/Entry.hpp"

int main(int argc, char** argv)
{
    return programMain(argc, argv);
}
