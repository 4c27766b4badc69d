// Times the intro's start-up from outside, as a viewer meets it: presses the prompt's keys through the X server
// (XTest), then polls the server for the intro window and for the question's first letter in it. Prints, in ms
// after the key press: the intro window mapped, and the first letter lit in it. The program under test is unchanged and
// needs no preload.
//
//   vimbra_first_letter PROMPT_TITLE WINDOW_TITLE KEY [TIMEOUT_S]     KEY as XStringToKeysym names it, "alt+w"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool named(Display* display, Window window, const char* title)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr)
        return false;
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

// The first viewable window under root titled exactly title (depth first: a window manager's frames hold them).
Window find(Display* display, Window root, const char* title)
{
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        found = named(display, children[i], title) ? children[i] : find(display, children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Lit pixels (any channel over 100) in a box of the window; -1 while the window cannot be read.
int lit(Display* display, Window window, int x, int y, int width, int height)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int count = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const unsigned long pixel = XGetPixel(image, i, j);
            if (((pixel >> 16) & 0xff) > 100 || ((pixel >> 8) & 0xff) > 100 || (pixel & 0xff) > 100)
                ++count;
        }
    XDestroyImage(image);
    return count;
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0; // the window may go away between finding it and reading it
}

void press(Display* display, const std::string& keys, bool down)
{
    std::string rest = keys;
    for (;;)
    {
        const std::size_t plus = rest.find('+');
        const std::string name = rest.substr(0, plus);
        std::string sym = name == "alt" ? "Alt_L" : name == "ctrl" ? "Control_L" : name;
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(sym.c_str()));
        XTestFakeKeyEvent(display, code, down, CurrentTime);
        if (plus == std::string::npos)
            break;
        rest = rest.substr(plus + 1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s PROMPT_TITLE WINDOW_TITLE KEY [TIMEOUT_S]\n", argv[0]);
        return 2;
    }
    const double timeout = argc > 4 ? std::atof(argv[4]) : 10.0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 2;
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    double deadline = now() + timeout;
    while (find(display, root, argv[1]) == 0)
    {
        if (now() > deadline)
        {
            std::fprintf(stderr, "no prompt titled %s\n", argv[1]);
            return 1;
        }
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, nullptr);
    }

    press(display, argv[3], true);
    XSync(display, False);
    const double pressed = now();
    press(display, argv[3], false);
    XSync(display, False);

    // The question's first letter stands at (102, 195) in the 800 x 600 window.
    double mapped = 0, letter = 0;
    Window window = 0;
    deadline = now() + timeout;
    while (letter == 0 && now() < deadline)
    {
        if (window == 0)
        {
            window = find(display, root, argv[2]);
            if (window != 0)
                mapped = now();
            continue;
        }
        if (lit(display, window, 102, 195, 16, 50) > 10)
            letter = now();
    }
    if (letter == 0)
    {
        std::fprintf(stderr, "no first letter within %.0f s\n", timeout);
        return 1;
    }
    std::printf("mapped %.1f\nletter %.1f\n", (mapped - pressed) * 1000.0, (letter - pressed) * 1000.0);
    XCloseDisplay(display);
    return 0;
}
