// Preloaded into the built intro by the memory soak: once a second of frames, notes how many bytes the
// program holds from malloc, without touching the program. The resident size alone cannot show a small
// leak: freed blocks stay resident in the heap's holes, and a leak fills those first.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void glXSwapBuffers(void* display, unsigned long drawable)
{
    using Swap = void (*)(void*, unsigned long);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const int out = [] {
        const char* path = std::getenv("VIMBRA_HEAP_LOG");
        return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    static unsigned long frames = 0;
    // Read between frames, when the frame's own temporaries are freed; whole lines in one write each.
    if (out >= 0 && ++frames % 60 == 0)
    {
        const struct mallinfo2 info = mallinfo2();
        char line[96];
        const int length = std::snprintf(line, sizeof line, "%lu %zu\n", frames, info.uordblks + info.hblkhd);
        if (length > 0)
        {
            // A note that cannot be written is missed by the test, which says so.
            const ssize_t written = write(out, line, static_cast<size_t>(length));
            static_cast<void>(written);
        }
    }
    real(display, drawable);
}
