// Whether SFML found an audio device: asked of OpenAL, which SFML does not expose.
#ifdef VIMBRA_SDL_SOUND
#error "DeviceOpenal.cpp is the check for SFML's own sounds; the SDL player answers in sdl/Sound.cpp"
#endif

#include "sound/Sound.hpp"

#include <AL/alc.h>

bool sound::deviceOpen()
{
    // SFML makes the context of its one device current; without a device there is none, and every later
    // OpenAL call fails.
    ALCcontext* context = alcGetCurrentContext();
    return context != nullptr && alcGetContextsDevice(context) != nullptr;
}
