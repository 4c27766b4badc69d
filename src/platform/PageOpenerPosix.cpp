// Opens the event page with xdg-open, spawned directly (no shell) and reaped off the frame loop.
#if defined(_WIN32)
#error "PageOpenerPosix.cpp is for POSIX desktops; Windows builds PageOpenerWin32.cpp"
#endif

#include "platform/PageOpener.hpp"
#include "platform/Report.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

void openPage(const char* url)
{
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        platform::logProblem("cannot start xdg-open to open %s", url);
        return;
    }
    // Wait for the launcher on the side, so the frame loop goes on and no zombie is left.
    std::thread(
        [pid]
        {
            int status = 0;
            waitpid(pid, &status, 0);
        })
        .detach();
}
