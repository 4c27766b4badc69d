/*
 * Puts an Engine behind plain C functions and turns its exceptions into return values. A handle
 * holds either a working engine or the reason it has none, and the calls that use the engine look
 * at its pointer first. A failure drops the engine for good, so every later render answers -1.
 */
#include "synth/Synth.h"

#include "synth/Engine.hpp"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

struct vimbra_synth
{
    std::unique_ptr<synth::Engine> engine;
    std::string error;
};

namespace
{

// The failed engine keeps the reason; the emulation's own exceptions included, which the wasm build catches.
template <typename F> auto guarded(vimbra_synth* s, F&& f, decltype(f()) failed) -> decltype(f())
{
    try
    {
        return f();
    }
    catch (const std::exception& e)
    {
        s->error = e.what();
    }
    catch (...)
    {
        s->error = "unknown failure";
    }
    // An exception's text may be empty, and a failed handle must have a reason to give.
    if (s->error.empty())
        s->error = "unknown failure";
    s->engine.reset();
    return failed;
}

} // namespace

extern "C" vimbra_synth* vimbra_synth_create(const unsigned char* sid, size_t sid_size, const char* mastering,
                                             size_t mastering_size)
{
    vimbra_synth* s = new (std::nothrow) vimbra_synth;
    if (!s)
        return nullptr;
    // The result is dropped, since a failure shows as a null engine; the lambda returns 0 only to
    // give guarded a value.
    guarded(
        s,
        [&]
        {
            if (!sid || !mastering)
                throw std::runtime_error("no tune or no mastering data");
            synth::TrackData data = synth::parseTrackData(std::string(mastering, mastering_size));
            s->engine = std::make_unique<synth::Engine>(sid, sid_size, data);
            return 0;
        },
        0);
    return s;
}

extern "C" const char* vimbra_synth_error(const vimbra_synth* s)
{
    // The text belongs to the handle and goes with it.
    return !s ? "no engine" : s->engine ? nullptr : s->error.c_str();
}

extern "C" long vimbra_synth_frames(const vimbra_synth* s)
{
    return s && s->engine ? s->engine->frames() : 0;
}

extern "C" long vimbra_synth_render(vimbra_synth* s, short* out, long frames)
{
    if (!s || !s->engine)
        return -1;
    // A bad call ends the engine just as an exception does; a count of 0 passes and renders
    // nothing.
    if (!out || frames < 0)
    {
        s->error = "no buffer or a negative count";
        s->engine.reset();
        return -1;
    }
    return guarded(
        s, [&] { return s->engine->render(reinterpret_cast<int16_t*>(out), frames); }, -1L);
}

extern "C" void vimbra_synth_destroy(vimbra_synth* s)
{
    delete s;
}
