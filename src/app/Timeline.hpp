// What the scenes take from outside the picture: the music's playing offsets, the sound control and the
// wall clock. The intro plays its sounds live; another program can step the show on a clock of its own.
#pragma once

#include <SFML/Audio.hpp>

#include <chrono>

class Timeline
{
  public:
    virtual ~Timeline() = default;

    virtual sf::Time jingleOffset() const = 0;
    virtual sf::Time musicOffset() const = 0;
    // True once the soundtrack has played to its end.
    virtual bool musicFinished() const = 0;

    virtual void startJingle() = 0;
    // The jingle stops and the soundtrack starts, in the same frame.
    virtual void handOver() = 0;

    virtual std::chrono::system_clock::time_point wallClock() const = 0;
};

// The live show: the offsets and status of the two playing sounds, and the system clock.
class LiveTimeline : public Timeline
{
  public:
    LiveTimeline(sf::Sound& jingle, sf::Sound& music);

    sf::Time jingleOffset() const override;
    sf::Time musicOffset() const override;
    bool musicFinished() const override;
    void startJingle() override;
    void handOver() override;
    std::chrono::system_clock::time_point wallClock() const override;

  private:
    sf::Sound& m_jingle;
    sf::Sound& m_music;
};
