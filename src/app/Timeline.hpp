// What the scenes take from outside the picture: the music's playing offsets, the sound control and the
// wall clock. The intro plays its sounds live; another program can step the show on a clock of its own.
#pragma once

#include "sound/Sound.hpp"

#include "gfx/System.hpp"

#include <chrono>

class Timeline
{
  public:
    virtual ~Timeline() = default;

    virtual gfx::Time jingleOffset() const = 0;
    virtual gfx::Time musicOffset() const = 0;
    // True once the soundtrack has played to its end.
    virtual bool musicFinished() const = 0;

    virtual void startJingle() = 0;
    // The jingle stops and the soundtrack starts, in the same frame.
    virtual void handOver() = 0;

    virtual std::chrono::system_clock::time_point wallClock() const = 0;
};

// The live show: the offsets and status of the two playing sounds, and the system clock.
//
// A held-up frame loop can let a track play to its end before the next mark is seen. The library then reads
// offset 0 and "stopped", as it does for a stopped sound or a failed query; only what this timeline did itself
// tells them apart: a track it started and has not stopped, on a device that was seen working, has played
// out, and reads as its full length from then on.
class LiveTimeline : public Timeline
{
  public:
    LiveTimeline(sound::Sound& jingle, sound::Sound& music);

    gfx::Time jingleOffset() const override;
    gfx::Time musicOffset() const override;
    bool musicFinished() const override;
    void startJingle() override;
    void handOver() override;
    std::chrono::system_clock::time_point wallClock() const override;

    // True when startJingle found an open audio device and the jingle playing on it: the check that a run
    // makes right after its first frame.
    bool audioWorks() const;
    // True when the library found an audio device; it opens one with the first sound or buffer.
    static bool audioDeviceOpen();

  private:
    bool playedOut(const sound::Sound& track, bool started) const;
    gfx::Time offset(const sound::Sound& track, bool started) const;

    sound::Sound& m_jingle;
    sound::Sound& m_music;
    bool m_jingleStarted = false;
    bool m_musicStarted = false;
    bool m_audioWorks = false;
};
