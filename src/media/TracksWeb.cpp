// The web release's tracks travel as files beside the page: it downloads them behind the prompt and hands their
// bytes over here, where the loading steps look for them. The page keeps them for the page's life.
#include "media/Assets.hpp"

#include <emscripten/emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE void vimbra_tracks(const unsigned char* jingle, std::size_t jingleSize,
                                                   const unsigned char* soundtrack, std::size_t soundtrackSize)
{
    media::Pack& pack = media::assets();
    pack.jingle = {jingle, jingleSize};
    pack.soundtrack = {soundtrack, soundtrackSize};
}
