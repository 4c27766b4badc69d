// The intro's entry: ask for the display mode, then run the show.
#include "app/Intro.hpp"
#include "intro/LibraryLog.hpp"
#include "intro/Run.hpp"
#include "media/Assets.hpp"
#include "platform/Entry.hpp"
#include "platform/Memory.hpp"
#include "platform/Prompt.hpp"
#include "platform/Report.hpp"

#include <optional>

// The intro takes no command line.
int programMain(int, char**)
{
    tuneMemoryAllocator();
    setPromptIcon(media::assets().icon.data, media::assets().icon.size);
    // Where the prompt stays up beside the program, the tracks are decoded while the viewer reads it, so the
    // answer is followed by the window and its first picture alone. Nothing of the sound opens before the
    // answer: a device opened for a viewer who then chooses Exit would play silence (and be listed as playing).
    std::optional<EarlyMedia> early;
    if (openDisplayModePrompt())
    {
        // What the library says while decoding waits until the run is known to go on.
        library_log::hold();
        early.emplace(decodeMediaEarly());
    }
    const DisplayMode choice = askDisplayMode();
    if (choice == DisplayMode::Unavailable)
    {
        platform::reportFailure("cannot open the display");
        return 1;
    }
    if (choice == DisplayMode::Unanswered)
    {
        platform::reportFailure("the prompt ended without an answer");
        return 1;
    }
    if (choice == DisplayMode::Exit)
        return 0;

    // The intro's first sound opens the audio device; what the library says about it waits for the device check.
    library_log::hold();
    Intro intro;
    return runIntro(intro, choice == DisplayMode::Fullscreen, early ? &*early : nullptr);
}
