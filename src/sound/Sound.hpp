// The intro's sounds under one name: SFML's own on Linux, our SDL2 player where SFML's audio cannot be built,
// Web Audio in a browser, silent ones for a program that plays none. Each of ours lives in a folder of its own
// under the names sound::Sound and sound::SoundBuffer, as the drawing backend does in gfx/web/.
#pragma once

// The tracks' rate, which our SDL2 player opens its device at and the page asks of Web Audio.
#include "sound/TrackRate.hpp"

#if defined(VIMBRA_SDL_SOUND)
#include "sound/sdl/Sound.hpp"
#elif defined(VIMBRA_WEB_SOUND)
#include "sound/web/Sound.hpp"
#elif defined(VIMBRA_SILENT_SOUND)
#include "sound/silent/Sound.hpp"
#else
#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

namespace sound
{
using SoundBuffer = sf::SoundBuffer;
using Sound = sf::Sound;
} // namespace sound
#endif

namespace sound
{

// True when the sounds have an output device to play on. It opens with the first sound or buffer and closes
// after the last is gone, so the answer is only meaningful while one exists.
bool deviceOpen();

} // namespace sound
