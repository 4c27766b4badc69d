// Reads the plain-text score: song settings, instruments, patterns and the six voice tracks.
#include "score.hpp"

#include <sstream>
#include <stdexcept>

namespace score
{
namespace
{

struct Line
{
    int number;
    std::vector<std::string> words;
};

// Splits into words; "quoted text" stays one word and a word starting with # begins a comment
// (inside a word # is a sharp, as in F#3).
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"')
        {
            std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                throw std::runtime_error("unclosed quote");
            word = text.substr(i + 1, end - i - 1);
            i = end + 1;
        }
        else
        {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                word += text[i++];
        }
        words.push_back(word);
    }
    return words;
}

[[noreturn]] void fail(const Line& line, const std::string& why)
{
    throw std::runtime_error("line " + std::to_string(line.number) + ": " + why);
}

// Decimal, or hexadecimal with a 0x prefix (pulse widths and cutoffs read best in hex).
long number(const Line& line, const std::string& word)
{
    try
    {
        std::size_t used = 0;
        bool hex = word.size() > 2 && (word.rfind("0x", 0) == 0 || word.rfind("-0x", 0) == 0);
        long value = std::stol(word, &used, hex ? 16 : 10);
        if (used != word.size())
            fail(line, "not a number: " + word);
        return value;
    }
    catch (const std::logic_error&)
    {
        fail(line, "not a number: " + word);
    }
}

uint8_t waveBits(const Line& line, const std::string& waveforms)
{
    uint8_t bits = 0;
    std::stringstream parts(waveforms);
    std::string part;
    while (std::getline(parts, part, '+'))
    {
        if (part == "tri")
            bits |= 0x10;
        else if (part == "saw")
            bits |= 0x20;
        else if (part == "pulse")
            bits |= 0x40;
        else if (part == "noise")
            bits |= 0x80;
        else if (part == "ring")
            bits |= 0x04;
        else if (part == "sync")
            bits |= 0x02;
        else
            fail(line, "unknown waveform: " + part);
    }
    return bits;
}

// "pulse:12" is a pitch relative to the note, "noise@C-6" a fixed pitch.
WaveStep waveStep(const Line& line, const std::string& word)
{
    WaveStep step;
    std::size_t at = word.find_first_of(":@");
    step.wave = waveBits(line, word.substr(0, at));
    if (at == std::string::npos)
        return step;
    std::string pitch = word.substr(at + 1);
    step.fixed = word[at] == '@';
    step.semitones = step.fixed ? noteNumber(pitch) : static_cast<int>(number(line, pitch));
    if (step.fixed && step.semitones < 0)
        fail(line, "not a note: " + pitch);
    return step;
}

void instrumentLine(Instrument& ins, const Line& line)
{
    const auto& w = line.words;
    const std::string& key = w[0];
    auto need = [&](std::size_t n)
    {
        if (w.size() != n + 1)
            fail(line, key + " takes " + std::to_string(n) + " values");
    };
    if (key == "wave")
    {
        need(1);
        ins.wave = waveBits(line, w[1]);
    }
    else if (key == "adsr")
    {
        need(4);
        int v[4];
        for (int i = 0; i < 4; ++i)
        {
            v[i] = static_cast<int>(std::stol(w[i + 1], nullptr, 16));
            if (v[i] < 0 || v[i] > 15)
                fail(line, "adsr values are hex digits 0-f");
        }
        ins.attackDecay = static_cast<uint8_t>(v[0] << 4 | v[1]);
        ins.sustainRelease = static_cast<uint8_t>(v[2] << 4 | v[3]);
    }
    else if (key == "pw")
    {
        need(1);
        ins.pulseWidth = static_cast<int>(number(line, w[1]));
    }
    else if (key == "pwm")
    {
        need(3);
        ins.pwmSpeed = static_cast<int>(number(line, w[1]));
        ins.pwmMin = static_cast<int>(number(line, w[2]));
        ins.pwmMax = static_cast<int>(number(line, w[3]));
    }
    else if (key == "table")
    {
        for (std::size_t i = 1; i < w.size(); ++i)
            ins.table.push_back(waveStep(line, w[i]));
    }
    else if (key == "arp")
    {
        for (std::size_t i = 1; i < w.size(); ++i)
            ins.arp.push_back(static_cast<int>(number(line, w[i])));
    }
    else if (key == "arpspeed")
    {
        need(1);
        ins.arpSpeed = static_cast<int>(number(line, w[1]));
    }
    else if (key == "slide")
    {
        need(1);
        ins.slide = static_cast<int>(number(line, w[1]));
    }
    else if (key == "vib")
    {
        need(3);
        ins.vibDelay = static_cast<int>(number(line, w[1]));
        ins.vibCents = static_cast<int>(number(line, w[2]));
        ins.vibPeriod = static_cast<int>(number(line, w[3]));
    }
    else if (key == "gate")
    {
        need(1);
        ins.gateTicks = static_cast<int>(number(line, w[1]));
    }
    else if (key == "filter")
    {
        need(0);
        ins.filter = true;
    }
    else if (key == "nohr")
    {
        need(0);
        ins.hardRestart = false;
    }
    else
        fail(line, "unknown instrument setting: " + key);
    if (ins.arpSpeed < 1 || ins.vibPeriod < 1)
        fail(line, "speeds must be at least 1");
}

// "ROW [NOTE [INSTRUMENT]] [key=value ...]"
Event patternLine(const Pattern& pat, const Line& line)
{
    const auto& w = line.words;
    Event ev;
    ev.row = static_cast<int>(number(line, w[0]));
    if (ev.row < 0 || ev.row >= pat.rows)
        fail(line, "row outside the pattern");
    std::size_t i = 1;
    if (i < w.size() && w[i].find('=') == std::string::npos)
    {
        if (w[i] == "off")
            ev.note = kNoteOff;
        else if (w[i] != ".")
        {
            ev.note = noteNumber(w[i]);
            if (ev.note < 0)
                fail(line, "not a note: " + w[i]);
        }
        ++i;
        if (i < w.size() && w[i].find('=') == std::string::npos)
            ev.instrument = w[i++];
        if (ev.note >= 0 && ev.instrument.empty())
            fail(line, "a note needs an instrument");
    }
    for (; i < w.size(); ++i)
    {
        std::size_t eq = w[i].find('=');
        if (eq == std::string::npos)
            fail(line, "expected key=value: " + w[i]);
        ev.fx[w[i].substr(0, eq)] = w[i].substr(eq + 1);
    }
    return ev;
}

// "PATTERN [+T|-T] [xN] [@INSTRUMENT]" or "rest ROWS"
TrackEntry trackLine(const Line& line)
{
    const auto& w = line.words;
    TrackEntry entry;
    if (w[0] == "rest")
    {
        if (w.size() != 2)
            fail(line, "rest takes a row count");
        entry.rows = static_cast<int>(number(line, w[1]));
        return entry;
    }
    entry.pattern = w[0];
    for (std::size_t i = 1; i < w.size(); ++i)
    {
        if (w[i][0] == '@')
            entry.instrument = w[i].substr(1);
        else if (w[i][0] == 'x')
            entry.repeat = static_cast<int>(number(line, w[i].substr(1)));
        else if (w[i][0] == '+')
            entry.transpose = static_cast<int>(number(line, w[i].substr(1)));
        else
            entry.transpose = static_cast<int>(number(line, w[i]));
    }
    return entry;
}

void songLine(Song& song, const Line& line)
{
    const auto& w = line.words;
    if (w.size() != 2)
        fail(line, w[0] + " takes one value");
    if (w[0] == "title")
        song.title = w[1];
    else if (w[0] == "author")
        song.author = w[1];
    else if (w[0] == "released")
        song.released = w[1];
    else if (w[0] == "tempo")
        song.tempo = std::stod(w[1]);
    else if (w[0] == "rows_per_beat")
        song.rowsPerBeat = static_cast<int>(number(line, w[1]));
    else if (w[0] == "ticks_per_row")
        song.ticksPerRow = static_cast<int>(number(line, w[1]));
    else if (w[0] == "frames")
        song.frames = number(line, w[1]);
    else if (w[0] == "fade_out")
        song.fadeOutFrames = static_cast<int>(number(line, w[1]));
    else if (w[0] == "seed")
        song.seed = static_cast<uint32_t>(number(line, w[1]));
    else
        fail(line, "unknown setting: " + w[0]);
}

} // namespace

int noteNumber(const std::string& name)
{
    static const std::string letters = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (name.size() != 3 || name[2] < '0' || name[2] > '9')
        return -1;
    for (int i = 0; i < 12; ++i)
        if (letters.compare(static_cast<std::size_t>(i) * 2, 2, name, 0, 2) == 0)
            return (name[2] - '0') * 12 + i;
    return -1;
}

Song parse(const std::string& text)
{
    Song song;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    enum
    {
        Top,
        InInstrument,
        InPattern,
        InTrack
    } where = Top;
    Instrument* ins = nullptr;
    Pattern* pat = nullptr;
    int voice = 0;
    while (std::getline(in, raw))
    {
        Line line{++lineNo, {}};
        try
        {
            line.words = split(raw);
        }
        catch (const std::runtime_error& e)
        {
            fail(line, e.what());
        }
        if (line.words.empty())
            continue;
        const std::string& head = line.words[0];
        if (where != Top && head == "end")
        {
            where = Top;
            continue;
        }
        if (where == InInstrument)
        {
            instrumentLine(*ins, line);
            continue;
        }
        if (where == InPattern)
        {
            pat->events.push_back(patternLine(*pat, line));
            continue;
        }
        if (where == InTrack)
        {
            song.tracks[voice].push_back(trackLine(line));
            continue;
        }
        if (head == "instrument" && line.words.size() == 2)
        {
            ins = &song.instruments[line.words[1]];
            ins->name = line.words[1];
            where = InInstrument;
        }
        else if (head == "pattern" && line.words.size() == 3)
        {
            pat = &song.patterns[line.words[1]];
            pat->name = line.words[1];
            pat->rows = static_cast<int>(score::number(line, line.words[2]));
            where = InPattern;
        }
        else if (head == "track" && line.words.size() == 2)
        {
            voice = static_cast<int>(score::number(line, line.words[1]));
            if (voice < 0 || voice >= kVoices)
                fail(line, "voices are 0-5");
            where = InTrack;
        }
        else
        {
            songLine(song, line);
        }
    }
    if (where != Top)
        throw std::runtime_error("missing end at end of file");
    return song;
}

} // namespace score
