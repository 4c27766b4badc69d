// The display-mode prompt shown before anything else; one implementation per platform.
#pragma once

#include <cstddef>

namespace prompt
{
inline constexpr int fullscreen = 6;
inline constexpr int window = 7;
inline constexpr int exit = 2;
inline constexpr int unavailable = 0;
} // namespace prompt

// Returns prompt::fullscreen, prompt::window, prompt::exit, or prompt::unavailable when no box can be shown.
int askDisplayMode();

// The picture the prompt's window shows as its icon: PNG bytes that stay valid until askDisplayMode returns.
void setPromptIcon(const unsigned char* png, std::size_t size);
