// On the desktop every name of the drawing seam is SFML's own type, so the desktop's pictures are SFML's: a
// wrapper of ours behind one of these names would fail here.
#include "gfx/Gfx.hpp"

#include <type_traits>

#ifdef VIMBRA_WEB_GFX
#error "the unit tests run on the desktop's drawing seam"
#endif

#define VIMBRA_IS_SFMLS(ours, theirs)                                                                                  \
    static_assert(std::is_same_v<gfx::ours, sf::theirs>, "on the desktop gfx::" #ours " must be sf::" #theirs)

VIMBRA_IS_SFMLS(Time, Time);
VIMBRA_IS_SFMLS(Clock, Clock);
VIMBRA_IS_SFMLS(String, String);
VIMBRA_IS_SFMLS(Vector2f, Vector2f);
VIMBRA_IS_SFMLS(Uint8, Uint8);
VIMBRA_IS_SFMLS(Uint32, Uint32);
VIMBRA_IS_SFMLS(Color, Color);
VIMBRA_IS_SFMLS(Font, Font);
VIMBRA_IS_SFMLS(Text, Text);
VIMBRA_IS_SFMLS(Rectangle, RectangleShape);
VIMBRA_IS_SFMLS(FloatRect, FloatRect);
VIMBRA_IS_SFMLS(View, View);
VIMBRA_IS_SFMLS(RenderStates, RenderStates);
VIMBRA_IS_SFMLS(Target, RenderTarget);
VIMBRA_IS_SFMLS(Image, Image);
VIMBRA_IS_SFMLS(Window, RenderWindow);
VIMBRA_IS_SFMLS(VideoMode, VideoMode);
VIMBRA_IS_SFMLS(ContextSettings, ContextSettings);
VIMBRA_IS_SFMLS(Event, Event);
VIMBRA_IS_SFMLS(Keyboard, Keyboard);
template <auto ours, auto theirs> inline constexpr bool sameFunction = ours == theirs;
static_assert(sameFunction<&gfx::seconds, &sf::seconds> && sameFunction<&gfx::milliseconds, &sf::milliseconds> &&
                  sameFunction<&gfx::microseconds, &sf::microseconds>,
              "on the desktop gfx's time makers must be SFML's");
