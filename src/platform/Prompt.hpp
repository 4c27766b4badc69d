// The display-mode prompt shown before anything else; one implementation per platform.
#pragma once

#include <cstddef>

// The viewer's answer.
enum class DisplayMode
{
    Fullscreen,
    Window,
    Exit,
    Unavailable, // no box could be shown
    Unanswered,  // the box went without an answer: its process killed, its window destroyed
};

// Puts the prompt on the screen and returns while it stays there, where the platform can run it beside the
// program (on X11 in a process of its own): the show is then prepared while the viewer reads it. False where
// it cannot, or when no box can be shown; askDisplayMode then says which.
bool openDisplayModePrompt();

// The viewer's answer: waits for the prompt that openDisplayModePrompt opened, or shows one and waits.
DisplayMode askDisplayMode();

// The picture the prompt's window shows as its icon: PNG bytes that stay valid until askDisplayMode returns.
void setPromptIcon(const unsigned char* png, std::size_t size);
