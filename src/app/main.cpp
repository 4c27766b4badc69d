// Entry: ask for the display mode, then run the intro.
#include "app/Intro.hpp"
#include "app/Platform.hpp"
#include "app/Prompt.hpp"
#include "app/Run.hpp"

#include <cstdio>

int main()
{
    tuneMemoryAllocator();
    const int choice = askDisplayMode();
    if (choice == prompt::unavailable)
    {
        std::fprintf(stderr, "vimbra-invitation: cannot open the display\n");
        return 1;
    }
    if (choice != prompt::fullscreen && choice != prompt::window)
        return 0;

    Intro intro;
    return runIntro(intro, choice == prompt::fullscreen);
}
