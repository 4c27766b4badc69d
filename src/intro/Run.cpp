// The intro's run after the prompt: window, media, and the three-step frame loop.
#include "intro/Run.hpp"

#include "app/Intro.hpp"
#include "platform/Report.hpp"

namespace
{
// Without an audio device the jingle never starts and its clock stays at zero; the show would freeze.
class AudioWatchdog
{
  public:
    bool stalled(const Intro& intro)
    {
        if (m_confirmed || intro.m_state < Question)
            return false;
        if (!m_armed)
        {
            m_armed = true;
            m_clock.restart();
        }
        if (intro.m_state > Question || intro.m_jingle.getPlayingOffset() > sf::Time::Zero)
        {
            m_confirmed = true;
            return false;
        }
        return m_clock.getElapsedTime() > sf::seconds(2.f);
    }

  private:
    sf::Clock m_clock;
    bool m_armed = false;
    bool m_confirmed = false;
};

int fail(const char* cause)
{
    platform::reportFailure("%s", cause);
    return 1;
}
} // namespace

int runIntro(Intro& intro, bool fullscreen)
{
    intro.setTitle(texts::windowTitle);
    intro.start(fullscreen);
    if (!intro.m_window.isOpen())
        return fail("cannot create the window");
    intro.loadJingleAndFont();
    if (intro.m_state == Stopped)
        return 1; // the loading step has said which asset failed

    AudioWatchdog watchdog;
    while (intro.isRunning())
    {
        intro.handleEvents();
        intro.render();
        intro.present();
        if (watchdog.stalled(intro))
            return fail("no audio output device");
    }
    return 0;
}
