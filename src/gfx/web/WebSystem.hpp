// The system basics under the names gfx/System.hpp gives them, for the browser build.
#pragma once

#include "gfx/web/Clock.hpp"
#include "gfx/web/String.hpp"
#include "gfx/web/Time.hpp"
#include "gfx/web/Vector2.hpp"

#include <cstdint>

namespace gfx
{
using Uint8 = std::uint8_t;
using Uint32 = std::uint32_t;
} // namespace gfx
