// The intro's entry: ask for the display mode, then run the show.
#include "app/Intro.hpp"
#include "intro/LibraryLog.hpp"
#include "intro/Run.hpp"
#include "media/Assets.hpp"
#include "platform/Entry.hpp"
#include "platform/Memory.hpp"
#include "platform/Prompt.hpp"
#include "platform/Report.hpp"

// The intro takes no command line.
int programMain(int, char**)
{
    tuneMemoryAllocator();
    setPromptIcon(media::assets().icon.data, media::assets().icon.size);
    const int choice = askDisplayMode();
    if (choice == prompt::unavailable)
    {
        platform::reportFailure("cannot open the display");
        return 1;
    }
    if (choice != prompt::fullscreen && choice != prompt::window)
        return 0;

    // The intro's first sound opens the audio device; what the library says about it waits for the device check.
    library_log::hold();
    Intro intro;
    return runIntro(intro, choice == prompt::fullscreen);
}
