// Plays the score through, tick by tick, and records the SID register writes each tick needs.
#include "score.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace score
{
namespace
{

// Ticks of silence before a new note. With two, a note after a released one still
// sometimes started a counter wrap (33 ms) late; three measured clean on every cue.
constexpr int kHardRestartTicks = 3;

// Scheduled note or effect change of one voice, at an absolute tick.
struct Cue
{
    // Counted from the song's start: row 10 at 6 ticks per row is tick 60.
    int tick;
    // Points into the Song's patterns, so the Song must outlive the cue.
    const Event* event;
    int transpose;
    const std::string* instrument; // the track's replacement, or the event's own
    int instrumentLine;            // where that instrument is named
};

// What one voice carries from tick to tick. apply() loads it when a note starts; pitch() and
// voiceRegisters() then advance it once per tick.
struct VoiceState
{
    // Null until the voice's first note; until then voiceRegisters() leaves the voice's registers
    // alone.
    const Instrument* ins = nullptr;
    int note = 0, start = 0;
    bool held = false; // gate wanted by the score
    std::vector<int> arp, rnd;
    int arpSpeed = 1, slide = 0, glide = 0, gateTicks = -1, retrig = 0;
    int vibDelay = 0, vibCents = 0, vibPeriod = 8;
    double freq = 0.0, slideSum = 0.0;
    int pw = 0x800, pwmSpeed = 0, pwmMin = 0, pwmMax = 0xfff, pwmDir = 1;
    int rndPick = 0;
    uint8_t ad = 0, sr = 0, ctrl = 0;
};

struct ChipState
{
    // A negative cutTo means the slide has no target and runs until the clamp in chipRegisters()
    // holds it.
    double cutoff = 0x400, cutSlide = 0, cutTo = -1;
    int resonance = 0, mode = 0x10, volume = 15;
};

// The SID adds the register to a 24-bit phase accumulator every clock cycle, hence the 2^24
// factor: A-4 gives about 7492. The result stays fractional so that glide and vibrato do not
// gather rounding errors.
double noteRegister(double semitones)
{
    double hz = 440.0 * std::pow(2.0, (semitones - 57.0) / 12.0); // A-4 = 57
    return hz * 16777216.0 / kPalClock;
}

// Reads the first number of an effect; a missing key or an empty list gives the fallback, usually
// the instrument's own setting.
int fxInt(const Event& ev, const char* key, int fallback)
{
    auto it = ev.fx.find(key);
    return it == ev.fx.end() || it->second.empty() ? fallback : it->second[0];
}

// Works in two passes: schedule() turns each voice's track into cues and restart marks, then
// tick() plays them in time order and keeps only the register changes. State moves forward with
// every tick, so ticks cannot be skipped, repeated or computed out of order.
class Compiler
{
  public:
    // A seed of 0 becomes 1, because xorshift started from zero yields zero forever.
    explicit Compiler(const Song& song) : song_(song), rng_(song.seed ? song.seed : 1) {}

    std::vector<Frame> run()
    {
        int ticks = tickCount(song_);
        for (int v = 0; v < kVoices; ++v)
            schedule(v, ticks);
        std::vector<Frame> frames;
        for (int t = 0; t < ticks; ++t)
            frames.push_back(tick(t));
        return frames;
    }

  private:
    const Song& song_;
    uint32_t rng_;
    std::vector<Cue> cues_[kVoices];
    std::vector<char> restart_[kVoices]; // 1: gate off, 2: gate off and envelope zeroed
    VoiceState voices_[kVoices];
    ChipState chips_[2];
    // Last value sent to each register, indexed by register number; the second chip starts at
    // 0x20.
    std::array<int, 0x39> written_{};
    bool first_ = true;

    // All voices share this one state, so adding, dropping or reordering a call changes every
    // later random note in the song.
    uint32_t random()
    { // xorshift32: the breakdown's "random" notes, the same on every run
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return rng_;
    }

    // Throws with the line that named the instrument, which is the track's line when the track
    // replaces it.
    const Instrument& instrument(const Cue& cue) const
    {
        auto it = song_.instruments.find(*cue.instrument);
        if (it == song_.instruments.end())
            throw Error(cue.instrumentLine, "an instrument defined in the score, got \"" + *cue.instrument + "\"");
        return it->second;
    }

    void schedule(int v, int ticks)
    {
        int row = 0;
        for (const TrackEntry& entry : song_.tracks[v])
        {
            if (entry.pattern.empty())
                row += entry.rows;
            else
                schedulePattern(v, entry, row);
            // A row of slack: a track may end on the song's last, partly heard row.
            int lastRow = ticks / song_.ticksPerRow + 1;
            // With 100 ticks at 6 per row the limit is row 17: 100 / 6 gives 16, plus the one of
            // slack.
            if (row > lastRow)
                throw Error(entry.line, "voice " + std::to_string(v) + "'s track to end by row " +
                                            std::to_string(lastRow) + " (the song's frames), got row " +
                                            std::to_string(row));
        }
        // Stability matters for cues on the same tick: they are applied in score order, so the
        // later one wins.
        std::stable_sort(cues_[v].begin(), cues_[v].end(), [](const Cue& a, const Cue& b) { return a.tick < b.tick; });
        markRestarts(v, ticks);
    }

    // Queues the entry's notes from `row` on and moves `row` past them.
    void schedulePattern(int v, const TrackEntry& entry, int& row)
    {
        auto it = song_.patterns.find(entry.pattern);
        if (it == song_.patterns.end())
            throw Error(entry.line, "a pattern defined in the score, got \"" + entry.pattern + "\"");
        bool replaced = !entry.instrument.empty();
        // The header moves `row` on after each pass: a 32-row pattern played twice from row 64
        // starts at 64 and 96 and leaves `row` at 128.
        for (int r = 0; r < entry.repeat; ++r, row += it->second.rows)
            for (const Event& ev : it->second.events)
                cues_[v].push_back({(row + ev.row) * song_.ticksPerRow, &ev, entry.transpose,
                                    replaced ? &entry.instrument : &ev.instrument, replaced ? entry.line : ev.line});
    }

    // A new gate needs the old one off first; a zeroed envelope also dodges the ADSR delay bug.
    void markRestarts(int v, int ticks)
    {
        restart_[v].assign(static_cast<std::size_t>(ticks), 0);
        for (const Cue& cue : cues_[v])
        {
            const Event& ev = *cue.event;
            // Note-offs, bare effects and legato notes open no new gate, so nothing has to close
            // before them.
            if (ev.note < 0 || ev.fx.count("legato"))
                continue;
            bool hr = instrument(cue).hardRestart;
            // A hard-restart note at tick 60 marks ticks 57 to 59 with 2; without hard restart
            // only tick 59 is marked, with 1. At least one closed tick is needed, since diff()
            // drops an unchanged control value and the chip would never see the gate reopen.
            for (int k = 1; k <= (hr ? kHardRestartTicks : 1); ++k)
            {
                int t = cue.tick - k;
                // Marks before the song's start are dropped, and so are those past its end, which
                // the row of slack allows.
                if (t >= 0 && t < ticks)
                    restart_[v][static_cast<std::size_t>(t)] = hr ? 2 : 1;
            }
        }
    }

    // Cues come first so that a new note's instrument already counts for filter routing and pitch
    // on its own tick.
    Frame tick(int t)
    {
        for (int v = 0; v < kVoices; ++v)
            for (const Cue& cue : cues_[v])
                if (cue.tick == t)
                    apply(v, cue);
        // Starting from the last written values means a register nobody sets this tick compares
        // equal in diff() and causes no write.
        std::array<int, 0x39> regs = written_;
        for (int c = 0; c < 2; ++c)
            chipRegisters(c, regs);
        for (int v = 0; v < kVoices; ++v)
            voiceRegisters(v, t, regs);
        return diff(regs);
    }

    void apply(int v, const Cue& cue)
    {
        const Event& ev = *cue.event;
        // Chip effects apply on any event, even a note-off or a row without a note, and act on the
        // whole chip: voice 4 changes chip 1.
        applyChip(chips_[v / 3], ev);
        VoiceState& s = voices_[v];
        if (ev.note == kNoteOff)
        {
            // The instrument stays set, so pitch and pulse width keep moving while the note
            // releases.
            s.held = false;
            return;
        }
        if (ev.note < 0)
            return;
        // A legato mark on a voice that has not played yet is ignored, and the note starts
        // normally.
        bool legato = ev.fx.count("legato") && s.ins;
        const Instrument& ins = instrument(cue);
        s.note = ev.note + cue.transpose;
        s.glide = fxInt(ev, "glide", 0);
        // Legato changes only the note and the glide. Start tick, envelope, arpeggio and slide run
        // on, and the current frequency remains as the glide's starting point.
        if (legato)
            return;
        s.ins = &ins;
        s.start = cue.tick;
        s.held = true;
        s.arp = ev.fx.count("arp") ? ev.fx.at("arp") : ins.arp;
        s.rnd = ev.fx.count("rnd") ? ev.fx.at("rnd") : std::vector<int>{};
        // pitch() divides by this, so it must not be 0.
        s.arpSpeed = std::max(1, fxInt(ev, "arpspeed", ins.arpSpeed));
        s.slide = fxInt(ev, "slide", ins.slide);
        s.gateTicks = fxInt(ev, "gate", ins.gateTicks);
        s.retrig = fxInt(ev, "retrig", 0);
        s.vibDelay = ins.vibDelay;
        s.vibCents = fxInt(ev, "vib", ins.vibCents);
        s.vibPeriod = ins.vibPeriod;
        s.pw = fxInt(ev, "pw", ins.pulseWidth);
        s.pwmSpeed = ins.pwmSpeed;
        s.pwmMin = ins.pwmMin;
        s.pwmMax = ins.pwmMax;
        s.pwmDir = 1;
        s.slideSum = 0.0;
        s.ad = ins.attackDecay;
        s.sr = ins.sustainRelease;
        s.freq = 0.0; // no glide into a fresh note
    }

    // Only the effects present change anything; the rest keep what an earlier event on any of the
    // chip's three voices set.
    void applyChip(ChipState& chip, const Event& ev)
    {
        if (ev.fx.count("cut"))
            chip.cutoff = fxInt(ev, "cut", 0);
        if (ev.fx.count("cutslide"))
            chip.cutSlide = fxInt(ev, "cutslide", 0);
        if (ev.fx.count("cutto"))
            chip.cutTo = fxInt(ev, "cutto", -1);
        if (ev.fx.count("res"))
            chip.resonance = fxInt(ev, "res", 0) & 15;
        if (ev.fx.count("vol"))
            chip.volume = fxInt(ev, "vol", 15) & 15;
        if (ev.fx.count("ftype"))
            chip.mode = fxInt(ev, "ftype", 0x10); // filter mode bits
    }

    void chipRegisters(int c, std::array<int, 0x39>& regs)
    {
        ChipState& chip = chips_[c];
        if (chip.cutSlide != 0)
        {
            chip.cutoff += chip.cutSlide;
            // Sliding by -16 from 1024 towards 1000 gives 1008, then 992, which has passed the
            // target, so the cutoff settles on 1000 and the slide stops.
            bool passed =
                chip.cutTo >= 0 && (chip.cutSlide > 0 ? chip.cutoff >= chip.cutTo : chip.cutoff <= chip.cutTo);
            if (passed)
            {
                chip.cutoff = chip.cutTo;
                chip.cutSlide = 0;
            }
        }
        // The cutoff has 11 bits. Register 0x15 takes the low 3 and 0x16 the upper 8, so 1024 is
        // written as 0 and 128.
        chip.cutoff = std::clamp(chip.cutoff, 0.0, 2047.0);
        int cut = static_cast<int>(chip.cutoff);
        int routing = 0;
        for (int i = 0; i < 3; ++i)
            if (voices_[c * 3 + i].ins && voices_[c * 3 + i].ins->filter)
                routing |= 1 << i;
        int base = c * 0x20;
        regs[base + 0x15] = cut & 7;
        regs[base + 0x16] = cut >> 3;
        regs[base + 0x17] = chip.resonance << 4 | routing;
        regs[base + 0x18] = chip.mode | chip.volume;
    }

    // Returns the frequency register value for this tick and, as a side effect, leaves the tick's
    // waveform in s.ctrl for voiceRegisters(). The wave table is applied first, then arpeggio,
    // random offset and vibrato.
    double pitch(VoiceState& s, int age)
    {
        double semis = s.note;
        uint8_t wave = s.ins->wave;
        if (!s.ins->table.empty())
        {
            const WaveStep& step =
                s.ins->table[static_cast<std::size_t>(std::min<int>(age, static_cast<int>(s.ins->table.size()) - 1))];
            wave = step.wave;
            // A fixed step replaces the played note, but arpeggio and random offsets are still
            // added to it.
            semis = step.fixed ? step.semitones : semis + step.semitones;
        }
        s.ctrl = wave;
        // With arpSpeed 2 and offsets 0, 4, 7, ages 0-1 play 0, ages 2-3 play 4, ages 4-5 play 7,
        // and age 6 is back at 0.
        int arpStep = age / s.arpSpeed;
        if (!s.arp.empty())
            semis += s.arp[static_cast<std::size_t>(arpStep) % s.arp.size()];
        if (!s.rnd.empty())
        {
            if (age % s.arpSpeed == 0)
                s.rndPick = s.rnd[random() % s.rnd.size()];
            semis += s.rndPick;
        }
        double reg = noteRegister(semis);
        if (s.vibCents && age >= s.vibDelay)
        {
            // With a period of 8 the triangle is -1 at tick 0, 0 at tick 2, 1 at tick 4 and 0 at
            // tick 6, so vibrato starts at its lowest pitch.
            double phase = static_cast<double>((age - s.vibDelay) % s.vibPeriod) / s.vibPeriod;
            double wave01 = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; // triangle -1..1
            reg *= std::pow(2.0, wave01 * s.vibCents / 1200.0);
        }
        return reg;
    }

    // Must run exactly once per voice and tick, because glide, slide and pulse width advance here.
    void voiceRegisters(int v, int t, std::array<int, 0x39>& regs)
    {
        VoiceState& s = voices_[v];
        if (!s.ins)
            return;
        int age = t - s.start;
        double target = pitch(s, age);
        if (s.glide > 0 && s.freq > 0)
        {
            // The step is capped at the remaining distance: from 1000 to 1100 with glide 40 the
            // voice passes 1040 and 1080 and lands on 1100.
            double step = std::min<double>(s.glide, std::fabs(target - s.freq));
            s.freq += target > s.freq ? step : -step;
        }
        else
        {
            s.freq = target;
        }
        // Kept apart from s.freq so that a glide still measures its distance to the note itself.
        s.slideSum += s.slide;
        int freq = std::clamp(static_cast<int>(std::lround(s.freq + s.slideSum)), 0, 0xffff);
        if (s.pwmSpeed)
        {
            s.pw += s.pwmDir * s.pwmSpeed;
            if (s.pw >= s.pwmMax)
            {
                s.pw = s.pwmMax;
                s.pwmDir = -1;
            }
            if (s.pw <= s.pwmMin)
            {
                s.pw = s.pwmMin;
                s.pwmDir = 1;
            }
        }
        // A gate of 3 ticks is open at ages 0, 1 and 2 and closes at age 3.
        bool gate = s.held && (s.gateTicks < 0 || age < s.gateTicks);
        // A retrig of 4 closes the gate at ages 3, 7 and 11, and the next tick opens it again.
        if (s.retrig > 0 && age % s.retrig == s.retrig - 1)
            gate = false;
        int restart = restart_[v][static_cast<std::size_t>(t)];
        // These marks belong to the coming note, yet they silence the one still sounding, so they
        // override the gate worked out above.
        if (restart)
            gate = false;
        // Each voice has seven registers: voice 4 is the second voice of the second chip and
        // starts at 0x27.
        int base = (v / 3) * 0x20 + (v % 3) * 7;
        regs[base + 0] = freq & 0xff;
        regs[base + 1] = freq >> 8;
        regs[base + 2] = s.pw & 0xff;
        regs[base + 3] = (s.pw >> 8) & 0x0f;
        regs[base + 5] = restart == 2 ? 0 : s.ad;
        regs[base + 6] = restart == 2 ? 0 : s.sr;
        regs[base + 4] = s.ctrl | (gate ? 1 : 0);
    }

    // Filter and volume first; then per voice attack/decay, control and sustain/release in
    // that order: a release rate written before the gate opens would let the envelope counter
    // run past the attack rate and hold the note back by a whole counter wrap (33 ms).
    Frame diff(const std::array<int, 0x39>& regs)
    {
        static const int order[] = {0x15, 0x16, 0x17, 0x18, 0,  1,  2,  3,  5,  4,  6,  7, 8,
                                    9,    10,   12,   11,   13, 14, 15, 16, 17, 19, 18, 20};
        if (first_)
        {
            // No register value equals -1, so the first frame writes all 25 registers of both
            // chips, including zeros for voices that have not started.
            written_.fill(-1);
            first_ = false;
        }
        Frame frame;
        for (int chip = 0; chip < 2; ++chip)
            for (int r : order)
            {
                int reg = chip * 0x20 + r;
                if (regs[static_cast<std::size_t>(reg)] < 0 ||
                    regs[static_cast<std::size_t>(reg)] == written_[static_cast<std::size_t>(reg)])
                    continue;
                written_[static_cast<std::size_t>(reg)] = regs[static_cast<std::size_t>(reg)];
                frame.push_back({static_cast<uint8_t>(reg), static_cast<uint8_t>(regs[static_cast<std::size_t>(reg)])});
            }
        return frame;
    }
};

} // namespace

double tickRate(const Song& song)
{
    // 120 beats per minute with 4 rows per beat and 6 ticks per row gives 48 ticks per second.
    return song.tempo / 60.0 * song.rowsPerBeat * song.ticksPerRow;
}

// Covers the song's frames, with a tick to spare.
int tickCount(const Song& song)
{
    // 44100 frames at 48 ticks per second give 48 + 1 = 49 ticks.
    return static_cast<int>(std::ceil(static_cast<double>(song.frames) / kSampleRate * tickRate(song))) + 1;
}

long timerPeriod(const Song& song)
{
    // 48 ticks per second come out as 20526 cycles. The rounding means the timer's real rate can
    // differ slightly from tickRate().
    return std::lround(kPalClock / tickRate(song));
}

std::vector<Frame> compile(const Song& song)
{
    return Compiler(song).run();
}

} // namespace score
