// Preloaded into the built intro by viewer_bench.py: notes when each frame is presented and when the first
// audible sample leaves OpenAL's wave writer, on the monotonic clock, without touching the program.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
struct Probe
{
    std::vector<double> presents;
    double firstSound = -1.0;

    ~Probe()
    {
        const char* path = std::getenv("VIMBRA_PROBE_OUT");
        if (path == nullptr)
            return;
        FILE* out = std::fopen(path, "w");
        if (out == nullptr)
            return;
        std::fprintf(out, "sound %.6f\n", firstSound);
        for (double t : presents)
            std::fprintf(out, "present %.6f\n", t);
        std::fclose(out);
    }
};

Probe probe;

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" void glXSwapBuffers(void* display, unsigned long drawable)
{
    using Swap = void (*)(void*, unsigned long);
    static const Swap real = next<Swap>("glXSwapBuffers");
    real(display, drawable);
    probe.presents.push_back(now());
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count, FILE* file)
{
    using Write = std::size_t (*)(const void*, std::size_t, std::size_t, FILE*);
    static const Write real = next<Write>("fwrite");
    // The wave writer hands over whole mixing periods of 16-bit samples; anything else is text.
    if (probe.firstSound < 0.0 && size * count >= 1024 && file != stderr && file != stdout)
    {
        const auto* samples = static_cast<const std::int16_t*>(data);
        for (std::size_t i = 0; i < size * count / 2; ++i)
            if (samples[i] != 0)
            {
                probe.firstSound = now();
                break;
            }
    }
    return real(data, size, count, file);
}
