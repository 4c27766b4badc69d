// The web release makes its tracks in the page (a Worker synthesises them from their SID tunes and streams them to
// the page's player): the page names them here once it knows their lengths, and the loading steps find their
// names where the desktop finds its FLAC bytes (see sound/web/Sound.hpp).
#include "media/Assets.hpp"

#include <emscripten/emscripten.h>

#include <cstdio>

namespace
{
char names[2][48];

media::Blob streamName(int stream, long frames)
{
    const int length = std::snprintf(names[stream], sizeof names[stream], "stream %d %ld", stream, frames);
    return {reinterpret_cast<const unsigned char*>(names[stream]), static_cast<std::size_t>(length)};
}
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vimbra_tracks(long jingleFrames, long soundtrackFrames)
{
    media::Pack& pack = media::assets();
    pack.jingle = streamName(0, jingleFrames);
    pack.soundtrack = streamName(1, soundtrackFrames);
}
