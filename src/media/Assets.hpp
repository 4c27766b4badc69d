// The media that travel inside the executable, as bytes with their exact sizes.
#pragma once

#include <cstddef>

namespace media
{

struct Blob
{
    const unsigned char* data;
    std::size_t size;
};

struct Pack
{
    Blob font;
    Blob jingle;
    Blob soundtrack;
    Blob icon;
};

// The bytes the build embedded.
const Pack& embedded();

// What the loading steps read: the embedded pack, unless a test handed them other bytes.
Pack& assets();

} // namespace media
