// Opens the event page with xdg-open, spawned directly (no shell) and reaped off the frame loop.
#if defined(_WIN32)
#error "PageOpenerPosix.cpp is for POSIX desktops; Windows builds PageOpenerWin32.cpp"
#endif

#include "platform/PageOpener.hpp"
#include "platform/Report.hpp"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>

extern char** environ;

namespace
{
// Waits for the launcher on the side, so the frame loop goes on and no zombie is left.
void* reap(void* child)
{
    int status = 0;
    waitpid(static_cast<pid_t>(reinterpret_cast<std::intptr_t>(child)), &status, 0);
    return nullptr;
}

void startReaper(pid_t pid)
{
    pthread_t reaper;
    // Without a thread the launcher stays a zombie until the intro ends: a small price, the show goes on.
    if (pthread_create(&reaper, nullptr, reap, reinterpret_cast<void*>(static_cast<std::intptr_t>(pid))) != 0)
        return;
    pthread_detach(reaper);
}
} // namespace

void openPage(const char* url)
{
    static bool reported = false;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        if (!reported)
            platform::logProblem("cannot start xdg-open to open %s", url);
        reported = true;
        return;
    }
    startReaper(pid);
}
