// What the show draws with, under the names gfx/Gfx.hpp gives them, for the browser build.
#pragma once

#include "gfx/web/Color.hpp"
#include "gfx/web/Event.hpp"
#include "gfx/web/Font.hpp"
#include "gfx/web/Keyboard.hpp"
#include "gfx/web/Rect.hpp"
#include "gfx/web/Rectangle.hpp"
#include "gfx/web/RenderStates.hpp"
#include "gfx/web/Target.hpp"
#include "gfx/web/Text.hpp"
#include "gfx/web/VideoMode.hpp"
#include "gfx/web/View.hpp"
#include "gfx/web/Window.hpp"
