// What the program in the page and the page call of each other, listed once. The imports are the JavaScript of
// contract.js beside this file, which says what each does; the exports are the link's whole export list (the build
// reads VIMBRA_WEB_EXPORTS from here, and scripts/check-web-contract.py holds the linked wasm and contract.js to
// both lists). The messages of the page's own parts are in web/page/protocol.js. The lowest layer: the sound, media
// and platform code of the browser build call the page through it.
#pragma once

#if !defined(__EMSCRIPTEN__)
#error "contract/Contract.hpp is the browser's; desktops have no page"
#endif

// What the program calls of the page.
#define VIMBRA_WEB_IMPORTS(X)                                                                                    \
    X(vimbra_page_started)                                                                                       \
    X(vimbra_page_paused)                                                                                        \
    X(vimbra_page_catching_up)                                                                                   \
    X(vimbra_page_ended)                                                                                         \
    X(vimbra_page_failed)                                                                                        \
    X(vimbra_open_page)                                                                                          \
    X(vimbra_resume_on_gesture)                                                                                  \
    X(vimbra_keep_awake)                                                                                         \
    X(vimbra_audio_state)                                                                                        \
    X(vimbra_audio_resume)                                                                                       \
    X(vimbra_audio_now)                                                                                          \
    X(vimbra_audio_fell_behind)                                                                                  \
    X(vimbra_music_catching_up)                                                                                  \
    X(vimbra_audio_start)                                                                                        \
    X(vimbra_audio_stop)

// What the page and its Worker call of the program: the show's four, the tracks' facts, and the synthesiser's C
// face (synth/Synth.h, declared there) with the allocator for the Worker, which runs this same wasm.
#define VIMBRA_WEB_EXPORTS(X)                                                                                    \
    X(vimbra_start)                                                                                              \
    X(vimbra_stop)                                                                                               \
    X(vimbra_click)                                                                                              \
    X(vimbra_tracks)                                                                                             \
    X(vimbra_track_rate)                                                                                         \
    X(vimbra_jingle_heard_frames)                                                                                \
    X(vimbra_synth_create)                                                                                       \
    X(vimbra_synth_error)                                                                                        \
    X(vimbra_synth_frames)                                                                                       \
    X(vimbra_synth_render)                                                                                       \
    X(vimbra_synth_destroy)                                                                                      \
    X(malloc)                                                                                                    \
    X(free)

#include <cstdint>

namespace contract
{
// A track as the page's player streams it: which stream (0 the jingle, 1 the soundtrack) and the frames of its
// stereo; none until the page names it.
struct Stream
{
    int index = -1;
    std::uint64_t frames = 0;
};
} // namespace contract

extern "C"
{
// The show's answers (contract.js says what the page does with each).
void vimbra_page_started();
void vimbra_page_paused(int on);
void vimbra_page_catching_up(int on);
void vimbra_page_ended();
void vimbra_page_failed(const char* line);
void vimbra_open_page(const char* url);
void vimbra_resume_on_gesture(int on);
void vimbra_keep_awake(int on);

// The page's audio context and player.
int vimbra_audio_state();
void vimbra_audio_resume();
double vimbra_audio_now();
int vimbra_audio_fell_behind();
int vimbra_music_catching_up();
int vimbra_audio_start(int stream, double frames, int rate, double offset, double* startedAt);
void vimbra_audio_stop(int handle);

void vimbra_start(int fullscreen);
void vimbra_stop();
int vimbra_click(float x, float y);
void vimbra_tracks(double jingleFrames, double soundtrackFrames);
unsigned int vimbra_track_rate();
double vimbra_jingle_heard_frames();
}
