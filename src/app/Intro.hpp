// The intro itself: the shell plus everything the scenes draw with.
#pragma once

#include "app/Application.hpp"
#include "app/Stage.hpp"
#include "app/Timeline.hpp"
#include "texts/Texts.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The soundtrack's tempo in beats per minute; every beat mark of the scenes counts in it.
inline constexpr std::int16_t soundtrackTempo = 102;
// The jingle's tempo in beats per minute, which the question is typed to.
inline constexpr float jingleTempo = 140.f;

class Intro : public Application
{
  public:
    void loadJingleAndFont();
    // The rest of loadJingleAndFont, for a jingle put in its buffer otherwise.
    void bindJingleAndLoadFont(bool loaded);

    void render();
    void drawQuestion();
    void drawRefusals();
    void drawTitle();
    void drawScroller();
    void drawRasterBars();
    void drawGreetings();
    void drawInvitation();
    // Straight to the invitation on its background, for a show that cannot keep time with its music.
    void skipToInvitation();

    // The track the current scene keeps time with: the jingle for the question, the soundtrack from the refusals
    // until it has played out, none before the first frame and at the invitation.
    enum class ClockTrack : int
    {
        None = 0,
        Jingle = 1,
        Soundtrack = 2
    };
    ClockTrack clockTrack() const;

    // The music clock, read afresh at every call.
    float jingleTime() const;
    float beatPosition() const;
    std::uint64_t barIndex() const;

    std::int16_t m_bpm = soundtrackTempo;
    sound::SoundBuffer m_jingleBuffer;
    sound::Sound m_jingle;
    gfx::Font m_font;
    std::array<std::string, 4> m_refusals = {texts::refusals[0], texts::refusals[1], texts::refusals[2],
                                             texts::refusals[3]};
    std::string m_question = texts::question;
    std::string m_answer = texts::answer;
    std::string m_answerQuery = texts::answerQuery;
    std::wstring m_titleWord = texts::titleWord;
    std::string m_dateLine = texts::dateLine;
    std::string m_scrollText = texts::scrollText;
    std::wstring m_inviteText = texts::inviteText;
    std::int64_t m_partyStart = texts::partyStart;
    std::int32_t m_scrollX = static_cast<std::int32_t>(stage::width);

    // Where the scenes draw and what they read from outside: the window and the playing sounds, unless a
    // program that steps the show itself points them elsewhere.
    gfx::Target* m_target = &m_window;
    LiveTimeline m_liveTimeline{m_jingle, m_music};
    Timeline* m_timeline = &m_liveTimeline;
};

// Members go in the reverse of their order, and Intro's before Application's: each sound before the buffer it
// plays, all audio before the window, the live timeline before the sounds it reads.
// (offsetof on a class that is not standard-layout: GCC and Clang give the members' true order.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Intro, m_music) > offsetof(Intro, m_musicBuffer) &&
                  offsetof(Intro, m_jingle) > offsetof(Intro, m_jingleBuffer),
              "declare each sound after its buffer, so the sound goes before the buffer it plays");
static_assert(offsetof(Intro, m_musicBuffer) > offsetof(Intro, m_window),
              "declare Application's soundtrack after m_window, so all audio goes before the window");
static_assert(offsetof(Intro, m_liveTimeline) > offsetof(Intro, m_jingle) &&
                  offsetof(Intro, m_liveTimeline) > offsetof(Intro, m_music),
              "declare m_liveTimeline after the sounds, so it goes before the sounds it reads");
#pragma GCC diagnostic pop
