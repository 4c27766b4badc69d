// The score model shared by the parser and the compiler that turns it into SID register writes.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace score
{

constexpr int kVoices = 6; // voices 0-2 on the first SID (left), 3-5 on the second (right)
constexpr int kNoNote = -1;
constexpr int kNoteOff = -2;
constexpr double kPalClock = 17734475.0 / 18.0; // C64 PAL CPU clock in Hz
constexpr double kSampleRate = 44100.0;         // frames per second of the rendered track
constexpr long kMaxTimerPeriod = 0x10000;       // the player's CIA latch holds the period minus one
constexpr long kStreamRoom = 0xd000 - 0x0900;   // bytes of RAM between the player and the I/O area

// A mistake in the score: the line it is on and what the score should have said there.
class Error : public std::runtime_error
{
  public:
    Error(int line, const std::string& expected) : std::runtime_error("expected " + expected), m_line(line) {}
    int line() const { return m_line; }

  private:
    int m_line;
};

// One tick of an instrument's wave table: waveform bits and a pitch offset in semitones.
struct WaveStep
{
    uint8_t wave = 0x40;
    int semitones = 0;
    bool fixed = false; // pitch is absolute (a note number), not relative to the played note
};

struct Instrument
{
    std::string name;
    int line = 0; // where it is defined
    uint8_t wave = 0x40;
    uint8_t attackDecay = 0x09;
    uint8_t sustainRelease = 0x00;
    int pulseWidth = 0x800;
    int pwmSpeed = 0; // pulse-width change per tick, bouncing between the limits
    int pwmMin = 0x200;
    int pwmMax = 0xe00;
    std::vector<WaveStep> table; // overrides wave and pitch tick by tick; the last step holds
    std::vector<int> arp;        // chord offsets in semitones, one per arpSpeed ticks
    int arpSpeed = 1;
    int slide = 0; // frequency register change per tick
    int vibDelay = 0, vibCents = 0, vibPeriod = 8;
    int gateTicks = -1;      // release after this many ticks; -1 holds until the next note
    bool filter = false;     // route the voice through its chip's filter
    bool hardRestart = true; // silence the envelope before the next note (ADSR bug)
};

// One row entry of a pattern: an optional note plus effect settings, read into numbers
// (lists for arp and rnd, filter mode bits for ftype, 1 for legato).
struct Event
{
    int row = 0;
    int line = 0;
    int note = kNoNote; // note number (C-0 = 0), kNoNote or kNoteOff
    std::string instrument;
    std::map<std::string, std::vector<int>> fx;
};

struct Pattern
{
    std::string name;
    int line = 0;
    int rows = 0;
    std::vector<Event> events;
};

// A track entry plays a pattern (or rests) with a transposition, repeated.
struct TrackEntry
{
    std::string pattern; // empty for a rest
    int line = 0;
    int rows = 0; // rest length
    int transpose = 0;
    int repeat = 1;
    std::string instrument; // plays every note with this instrument instead, e.g. an echo
};

struct Song
{
    std::string title, author, released;
    double tempo = 120.0;
    int rowsPerBeat = 4;
    int ticksPerRow = 6;
    long frames = 0; // exact length of the rendered track at 44100 Hz
    int fadeOutFrames = 2205;
    uint32_t seed = 1;
    std::map<std::string, int> lines; // where each song setting was written
    std::map<std::string, Instrument> instruments;
    std::map<std::string, Pattern> patterns;
    std::vector<TrackEntry> tracks[kVoices];
};

// A frame's register writes; register $20-$38 addresses the second chip.
struct Write
{
    uint8_t reg;
    uint8_t value;
};
using Frame = std::vector<Write>;

Song parse(const std::string& text);          // throws Error
std::vector<Frame> compile(const Song& song); // one frame per player tick; throws Error
int noteNumber(const std::string& name);      // "C-4", "F#2"; -1 if not a note

// Units: a row is ticksPerRow player ticks, a beat rowsPerBeat rows.
double tickRate(const Song& song);  // player ticks per second
int tickCount(const Song& song);    // ticks compiled to cover the song's frames
long timerPeriod(const Song& song); // CIA cycles per tick, as the player's timer counts them

} // namespace score
