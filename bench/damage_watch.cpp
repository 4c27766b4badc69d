// Watches a window from outside: waits for a top-level window titled exactly TITLE, then writes the monotonic time
// (CLOCK_MONOTONIC, seconds) of every drawing into it, one a line, until killed or the window goes away.
// Each frame an OpenGL program presents under Xvfb is drawn into its window by the server and shows as damage, so
// this times the frames of any program, whatever links it (the Windows build under Wine included), unchanged.
//
// Every drawing is reported as it happens (raw rectangles), with the server's own time: reports that wait only for
// the watch to read them again (non-empty level, emptied after each) merge two frames into one whenever the watch
// is kept off the processor for longer than a frame, as happens on a busy machine.
//
//   vimbra_damage_watch TITLE [OUT]      OUT defaults to stdout
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
volatile sig_atomic_t stopping = 0;
FILE* out = nullptr;
std::vector<double> stamps;

void onSignal(int)
{
    stopping = 1;
}

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The time of a drawing. The server stamps each report with its monotonic clock in whole milliseconds (32 bits)
// when the drawing is done; the watch may read it much later. A report read within that millisecond's reach keeps
// the reading time (microseconds); one read late gets the middle of its millisecond.
double drawnAt(Time stamp, double received)
{
    const auto receivedMs = static_cast<std::uint64_t>(received * 1000.0);
    // The stamp's lower 32 bits, widened with the reading time: the drawing came before the reading.
    const auto behind = static_cast<std::uint32_t>(static_cast<std::uint32_t>(receivedMs) - stamp);
    const double drawn = static_cast<double>(receivedMs - (behind > 0x7fffffffu ? 0u : behind)) / 1000.0;
    return received - drawn < 0.002 ? received : drawn + 0.0005;
}

// Kept in memory while watching: writing a line per frame could stall the loop on a busy disk.
void flush()
{
    for (double t : stamps)
        std::fprintf(out, "%.6f\n", t);
    stamps.clear();
    std::fflush(out);
}

// Windows come and go while the tree is read; the errors that causes are expected and ignored.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

int onConnectionLost(Display*)
{
    flush();
    std::_Exit(0);
}

std::string textProperty(Display* display, Window window, Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr)
    {
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

struct Finder
{
    Display* display;
    std::string title;
    Atom netWmName;
    std::vector<Window> watched; // windows whose new children and renames wake the search

    // Window managers reparent: the titled window is usually a child of a frame, so the whole tree is searched.
    Window search(Window window)
    {
        if (textProperty(display, window, XA_WM_NAME) == title || textProperty(display, window, netWmName) == title)
            return window;
        watch(window);
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return None;
        Window found = None;
        for (unsigned int i = 0; i < count && found == None; ++i)
            found = search(children[i]);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    void watch(Window window)
    {
        for (Window w : watched)
            if (w == window)
                return;
        XSelectInput(display, window, SubstructureNotifyMask | PropertyChangeMask);
        watched.push_back(window);
    }
};

// Waits for the X connection to have something to read, or for a signal; false once stopping.
bool waitForEvents(Display* display, int timeoutMs)
{
    if (XPending(display) > 0)
        return !stopping;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) < 0 && errno != EINTR)
        return false;
    return !stopping;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s TITLE [OUT]\n", argv[0]);
        return 2;
    }
    out = argc == 3 ? std::fopen(argv[2], "w") : stdout;
    if (out == nullptr)
    {
        std::fprintf(stderr, "damage_watch: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "damage_watch: cannot open the display\n");
        return 1;
    }
    int damageEvent, damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
    {
        std::fprintf(stderr, "damage_watch: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(onConnectionLost);

    Finder finder{display, argv[1], XInternAtom(display, "_NET_WM_NAME", False), {}};
    Window target = None;
    Damage damage = None;
    bool seen = false;
    bool open = true;
    while (open)
    {
        if (target == None)
        {
            target = finder.search(DefaultRootWindow(display));
            if (target != None)
            {
                XSelectInput(display, target, StructureNotifyMask);
                damage = XDamageCreate(display, target, XDamageReportRawRectangles);
                // Wine replaces a window when its pixel format is set: one already gone means searching on.
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, target, &attributes))
                    std::fprintf(stderr, "damage_watch: watching window 0x%lx\n", target);
                else
                    target = None;
            }
        }
        // Until the window shows something, any new window or property change in the tree wakes the search; the
        // timeout is a safety net.
        if (!waitForEvents(display, target == None ? 100 : 1000))
            break;
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify && target != None &&
                reinterpret_cast<XDamageNotifyEvent*>(&event)->damage == damage)
            {
                // A drawing reports a rectangle an event; the last one says no more follow.
                const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
                if (notify->more)
                    continue;
                stamps.push_back(drawnAt(notify->timestamp, now()));
                if (!seen)
                {
                    seen = true;
                    for (Window w : finder.watched)
                        if (w != target)
                            XSelectInput(display, w, NoEventMask);
                }
            }
            else if (event.type == DestroyNotify && event.xdestroywindow.window == target)
            {
                // The server frees the damage with its window.
                open = !seen;
                target = None;
            }
        }
        XFlush(display);
    }
    flush();
    if (target != None)
        XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
