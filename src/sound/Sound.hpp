// The intro's sounds under one name: SFML's own on Linux, our SDL2 player where SFML's audio cannot be built,
// Web Audio in a browser.
#pragma once

#if defined(VIMBRA_SDL_SOUND)
#include "sound/SdlSound.hpp"
#elif defined(VIMBRA_WEB_SOUND)
#include "sound/WebSound.hpp"
#else
#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#endif

namespace sound
{

#if defined(VIMBRA_SDL_SOUND)
using SoundBuffer = SdlSoundBuffer;
using Sound = SdlSound;
#elif defined(VIMBRA_WEB_SOUND)
using SoundBuffer = WebSoundBuffer;
using Sound = WebSound;
#else
using SoundBuffer = sf::SoundBuffer;
using Sound = sf::Sound;
#endif

// True when the sounds have an output device to play on. It opens with the first sound or buffer and closes
// after the last is gone, so the answer is only meaningful while one exists.
bool deviceOpen();

} // namespace sound
