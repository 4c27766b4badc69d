// The logical stage every scene draws on, and the rate the show steps at.
#pragma once

namespace stage
{
inline constexpr unsigned width = 800;
inline constexpr unsigned height = 600;
inline constexpr unsigned frameRate = 60;
} // namespace stage
