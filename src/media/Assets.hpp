// The media that travel inside the executable, as bytes with their exact sizes.
#pragma once

#include <cstddef>

#if defined(__EMSCRIPTEN__)
#include "contract/Contract.hpp"
#endif

namespace media
{

struct Blob
{
    const unsigned char* data;
    std::size_t size;
};

#if defined(__EMSCRIPTEN__)
// In a browser a track is the page player's stream of it, which the page's Worker makes.
using Track = contract::Stream;
#else
using Track = Blob;
#endif

struct Pack
{
    Blob font;
    Track jingle;
    Track soundtrack;
    Blob icon;
};

// The bytes the build embedded.
const Pack& embedded();

// What the loading steps read: the embedded pack, unless a test handed them other bytes.
Pack& assets();

} // namespace media
