// Reads the plain-text score: song settings, instruments, patterns and the six voice tracks.
#include "score.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace score
{
namespace
{

// Turns the score text into a Song, or throws an Error carrying the line at fault. parse takes one
// line at a time: split cuts it into words, and the open block decides which reader gets them:
// instrumentLine, patternLine, trackLine or, outside a block, songLine. The readers share number
// helpers that check ranges and report through fail, so a bad value stops the parse at once.
// Settings that must agree with each other are checked at the end by checkSong, which looks up the
// lines to name in song.lines.
struct Line
{
    int number;
    std::vector<std::string> words;
};

// The text completes the word "expected" that Error puts in front. Being noreturn, a call to it
// can end a function such as effect without a return value.
[[noreturn]] void fail(const Line& line, const std::string& expected)
{
    throw Error(line.number, expected);
}

std::string quoted(const std::string& word)
{
    return "\"" + word + "\"";
}

// Splits into words; "quoted text" stays one word and a word starting with # begins a comment
// (inside a word # is a sharp, as in F#3).
std::vector<std::string> split(const std::string& text, int lineNumber)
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
            // A quote counts just at the start of a word, and text right after the closing quote
            // begins a new word. Empty quotes give an empty word, which is kept.
            std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                throw Error(lineNumber, "a closing quote");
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

// Decimal, or hexadecimal with a 0x prefix (pulse widths and cutoffs read best in hex), with
// an optional sign; the whole word or nothing.
bool readWhole(const std::string& word, long& value)
{
    // The sign is taken off by hand because from_chars takes no plus and, for an unsigned type, no
    // minus, so +-5 is refused. -0x10 gives magnitude 16, then -16.
    bool negative = !word.empty() && word[0] == '-';
    std::size_t at = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    bool hex = word.compare(at, 2, "0x") == 0 || word.compare(at, 2, "0X") == 0;
    const char* first = word.data() + at + (hex ? 2 : 0);
    const char* last = word.data() + word.size();
    unsigned long magnitude = 0;
    auto [end, error] = std::from_chars(first, last, magnitude, hex ? 16 : 10);
    // An empty word, a bare 0x and trailing characters fail here, leaving value as it was. Holding
    // the magnitude to LONG_MAX keeps the negation from overflowing.
    if (first == last || end != last || error != std::errc() || magnitude > static_cast<unsigned long>(LONG_MAX))
        return false;
    value = negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
    return true;
}

// A whole number from low to high; `what` describes it for the message.
long wholeIn(const Line& line, const std::string& word, const std::string& what, long low, long high)
{
    long value = 0;
    if (!readWhole(word, value) || value < low || value > high)
        fail(line, what + ", got " + quoted(word));
    return value;
}

int integer(const Line& line, const std::string& word, const std::string& what, long low = INT_MIN, long high = INT_MAX)
{
    return static_cast<int>(wholeIn(line, word, what, low, high));
}

// Comma-separated semitone offsets, e.g. an arpeggio "0,4,7".
std::vector<int> offsets(const Line& line, const std::string& text, const std::string& what)
{
    std::vector<int> values;
    std::size_t start = 0;
    while (true)
    {
        std::size_t comma = text.find(',', start);
        long value = 0;
        // For the last piece comma is npos and substr stops at the end of the text. An empty
        // piece, as in 0,,7 or after a trailing comma, is refused by readWhole.
        if (!readWhole(text.substr(start, comma - start), value) || value < INT_MIN || value > INT_MAX)
            fail(line, what + ", got " + quoted(text));
        values.push_back(static_cast<int>(value));
        if (comma == std::string::npos)
            return values;
        start = comma + 1;
    }
}

// Builds the waveform and modulation bits of a SID control register: pulse+ring gives 0x40 | 0x04
// = 0x44. The gate bit 0x01 has no name here, so a score cannot set it this way.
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
            fail(line, "a waveform tri, saw, pulse, noise, ring or sync, got " + quoted(part));
    }
    return bits;
}

// "pulse:12" is a pitch relative to the note, "noise@C-6" a fixed pitch.
WaveStep waveStep(const Line& line, const std::string& word)
{
    WaveStep step;
    std::size_t at = word.find_first_of(":@");
    // Without a separator substr takes the whole word, and the step keeps offset 0, the played
    // note itself.
    step.wave = waveBits(line, word.substr(0, at));
    if (at == std::string::npos)
        return step;
    std::string pitch = word.substr(at + 1);
    step.fixed = word[at] == '@';
    if (step.fixed)
    {
        // Here semitones holds a note number: noise@C-6 gives 6 * 12 + 0 = 72.
        step.semitones = noteNumber(pitch);
        if (step.semitones < 0)
            fail(line, "a note such as C-4 or F#2, got " + quoted(pitch));
    }
    else
    {
        step.semitones = integer(line, pitch, "a semitone offset");
    }
    return step;
}

// A repeated setting replaces the earlier value, except table and arp, which append, so a long
// list can run over several lines. Settings not written keep the defaults of Instrument.
void instrumentLine(Instrument& ins, const Line& line)
{
    const auto& w = line.words;
    const std::string& key = w[0];
    // Word 0 is the key, so n values make n + 1 words. It runs before w[1] and up are read, which
    // keeps those indexes in range.
    auto need = [&](std::size_t n)
    {
        if (w.size() != n + 1)
            fail(line, std::to_string(n) + (n == 1 ? " value" : " values") + " after " + key + ", got " +
                           std::to_string(w.size() - 1));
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
            const std::string& digit = w[static_cast<std::size_t>(i) + 1];
            char* end = nullptr;
            v[i] = static_cast<int>(std::strtol(digit.c_str(), &end, 16));
            // strtol stops at a character that is no hex digit, so *end is not null then; the
            // length test rules out longer words such as 10.
            if (digit.size() != 1 || *end != '\0')
                fail(line, "an envelope digit 0-f, got " + quoted(digit));
        }
        // adsr 0 9 a 4 gives 0x09 and 0xa4: attack and sustain take the high nibbles, decay and
        // release the low ones.
        ins.attackDecay = static_cast<uint8_t>(v[0] << 4 | v[1]);
        ins.sustainRelease = static_cast<uint8_t>(v[2] << 4 | v[3]);
    }
    else if (key == "pw")
    {
        need(1);
        ins.pulseWidth = integer(line, w[1], "a pulse width 0-0xfff", 0, 0xfff);
    }
    else if (key == "pwm")
    {
        need(3);
        ins.pwmSpeed = integer(line, w[1], "a pulse-width change per tick");
        ins.pwmMin = integer(line, w[2], "a pulse-width limit 0-0xfff", 0, 0xfff);
        ins.pwmMax = integer(line, w[3], "a pulse-width limit 0-0xfff", 0, 0xfff);
    }
    else if (key == "table")
    {
        for (std::size_t i = 1; i < w.size(); ++i)
            ins.table.push_back(waveStep(line, w[i]));
    }
    else if (key == "arp")
    {
        for (std::size_t i = 1; i < w.size(); ++i)
            ins.arp.push_back(integer(line, w[i], "a semitone offset"));
    }
    else if (key == "arpspeed")
    {
        need(1);
        ins.arpSpeed = integer(line, w[1], "an arpeggio speed of at least 1 tick", 1);
    }
    else if (key == "slide")
    {
        need(1);
        ins.slide = integer(line, w[1], "a slide per tick");
    }
    else if (key == "vib")
    {
        need(3);
        ins.vibDelay = integer(line, w[1], "a vibrato delay in ticks");
        ins.vibCents = integer(line, w[2], "a vibrato depth in cents");
        ins.vibPeriod = integer(line, w[3], "a vibrato period of at least 1 tick", 1);
    }
    else if (key == "gate")
    {
        need(1);
        ins.gateTicks = integer(line, w[1], "a gate length in ticks (-1 holds)", -1);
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
        fail(line, "an instrument setting (wave, adsr, pw, pwm, table, arp, arpspeed, slide, vib, gate, filter, "
                   "nohr) or end, got " +
                       quoted(key));
}

// Reads one note effect into numbers, so the compiler never sees text.
std::vector<int> effect(const Line& line, const std::string& key, const std::string& value)
{
    struct Range
    {
        const char* key;
        const char* what;
        long low, high;
    };
    // An effect with a single number needs just a row here. Both limits are inclusive, and the
    // text ends up in a message such as "expected a cutoff 0-0x7ff for cut".
    static const Range ranges[] = {
        {"arpspeed", "an arpeggio speed of at least 1 tick", 1, INT_MAX},
        {"slide", "a slide per tick", INT_MIN, INT_MAX},
        {"gate", "a gate length in ticks (-1 holds)", -1, INT_MAX},
        {"retrig", "a retrigger period of 0 or more ticks", 0, INT_MAX},
        {"vib", "a vibrato depth in cents", INT_MIN, INT_MAX},
        {"pw", "a pulse width 0-0xfff", 0, 0xfff},
        {"glide", "a glide of 0 or more per tick", 0, INT_MAX},
        {"cut", "a cutoff 0-0x7ff", 0, 0x7ff},
        {"cutslide", "a cutoff change per tick", INT_MIN, INT_MAX},
        {"cutto", "a cutoff 0-0x7ff", 0, 0x7ff},
        {"res", "a resonance 0-15", 0, 15},
        {"vol", "a volume 0-15", 0, 15},
    };
    for (const Range& r : ranges)
        if (key == r.key)
            return {integer(line, value, std::string(r.what) + " for " + key, r.low, r.high)};
    if (key == "arp" || key == "rnd")
        return offsets(line, value, "semitone offsets such as 0,4,7 for " + key);
    if (key == "legato")
    {
        if (value != "1")
            fail(line, "legato=1, got " + quoted("legato=" + value));
        return {1};
    }
    if (key == "ftype")
    {
        int mode = 0;
        // getline yields no empty last part for lp+, so a trailing + is caught here. The empty
        // test comes first because back() needs a character.
        bool known = !value.empty() && value.back() != '+';
        std::stringstream parts(value);
        std::string part;
        while (std::getline(parts, part, '+'))
        {
            // Modes combine: lp+hp gives 0x10 | 0x40 = 0x50. An unknown part gives 0, which turns
            // known off for good.
            int bit = part == "lp" ? 0x10 : part == "bp" ? 0x20 : part == "hp" ? 0x40 : 0;
            known = known && bit;
            mode |= bit;
        }
        if (!known)
            fail(line, "a filter type lp, bp or hp (combined with +) for ftype, got " + quoted(value));
        return {mode};
    }
    fail(line, "a note effect (arp, arpspeed, rnd, slide, gate, vib, retrig, pw, legato, glide, cut, cutslide, "
               "cutto, res, ftype, vol), got " +
                   quoted(key));
}

// "ROW [NOTE [INSTRUMENT]] [key=value ...]"
Event patternLine(const Pattern& pat, const Line& line)
{
    const auto& w = line.words;
    Event ev;
    ev.line = line.number;
    // parse sets pat.rows from the header before any of the block's lines arrive; a pattern of 64
    // rows takes rows 0 to 63.
    ev.row =
        integer(line, w[0], "a row 0-" + std::to_string(pat.rows - 1) + " of pattern " + pat.name, 0, pat.rows - 1);
    std::size_t i = 1;
    if (i < w.size() && w[i].find('=') == std::string::npos)
    {
        // A dot keeps kNoNote and just fills the note's place, so that an instrument can follow
        // without a note.
        if (w[i] == "off")
            ev.note = kNoteOff;
        else if (w[i] != ".")
        {
            ev.note = noteNumber(w[i]);
            if (ev.note < 0)
                fail(line, "a note such as C-4 or F#2, off or ., got " + quoted(w[i]));
        }
        ++i;
        if (i < w.size() && w[i].find('=') == std::string::npos)
            ev.instrument = w[i++];
        // kNoNote and kNoteOff are negative, so the instrument is demanded for real notes only.
        // w[1] is that note, since a note can stand nowhere else.
        if (ev.note >= 0 && ev.instrument.empty())
            fail(line, "an instrument after the note " + w[1]);
    }
    for (; i < w.size(); ++i)
    {
        std::size_t eq = w[i].find('=');
        if (eq == std::string::npos)
            fail(line, "an effect as key=value, got " + quoted(w[i]));
        std::string key = w[i].substr(0, eq);
        // An effect written twice on a row keeps its last value.
        ev.fx[key] = effect(line, key, w[i].substr(eq + 1));
    }
    return ev;
}

// "PATTERN [+T|-T] [xN] [@INSTRUMENT]" or "rest ROWS"
TrackEntry trackLine(const Line& line)
{
    const auto& w = line.words;
    TrackEntry entry;
    entry.line = line.number;
    if (w[0] == "rest")
    {
        if (w.size() != 2)
            fail(line, "a row count after rest");
        // The pattern name stays empty, which marks the entry as a rest.
        entry.rows = integer(line, w[1], "a rest of 0 or more rows", 0);
        return entry;
    }
    // The name is not looked up here, so a track may stand before the pattern it plays.
    entry.pattern = w[0];
    for (std::size_t i = 1; i < w.size(); ++i)
    {
        // The first character tells the options apart, so their order is free: bass +12 x2 @echo
        // transposes by 12, plays twice and uses the instrument echo.
        if (w[i][0] == '@')
            entry.instrument = w[i].substr(1);
        else if (w[i][0] == 'x')
            entry.repeat = integer(line, w[i].substr(1), "a repeat count of at least 1 after x", 1);
        else
            entry.transpose = integer(line, w[i], "a transposition +T or -T, a repeat xN or an @INSTRUMENT");
    }
    return entry;
}

double tempo(const Line& line, const std::string& word)
{
    char* end = nullptr;
    double value = std::strtod(word.c_str(), &end);
    // strtod also accepts inf and nan, which isfinite turns away; *end catches trailing text such
    // as 120bpm. Fractions such as 125.5 are allowed.
    if (word.empty() || *end != '\0' || !std::isfinite(value) || value <= 0)
        fail(line, "a tempo above 0 beats per minute, got " + quoted(word));
    return value;
}

void songLine(Song& song, const Line& line)
{
    const auto& w = line.words;
    static const char* const settings[] = {"title",         "author", "released", "tempo", "rows_per_beat",
                                           "ticks_per_row", "frames", "fade_out", "seed"};
    // This check guards the chain below, whose final else takes whatever is left as the seed. A
    // new setting needs both an entry in the list and its own branch, or its value would be read
    // as the seed.
    bool known = false;
    for (const char* name : settings)
        known = known || w[0] == name;
    if (!known)
        fail(line, "a song setting (title, author, released, tempo, rows_per_beat, ticks_per_row, frames, "
                   "fade_out, seed) or instrument, pattern or track, got " +
                       quoted(w[0]));
    if (w.size() != 2)
        fail(line, "one value after " + w[0] + ", got " + std::to_string(w.size() - 1));
    // A setting written again replaces both its value and the line that checkSong names in errors.
    song.lines[w[0]] = line.number;
    if (w[0] == "title")
        song.title = w[1];
    else if (w[0] == "author")
        song.author = w[1];
    else if (w[0] == "released")
        song.released = w[1];
    else if (w[0] == "tempo")
        song.tempo = tempo(line, w[1]);
    else if (w[0] == "rows_per_beat")
        song.rowsPerBeat = integer(line, w[1], "rows per beat, at least 1", 1);
    else if (w[0] == "ticks_per_row")
        song.ticksPerRow = integer(line, w[1], "ticks per row, at least 1", 1);
    else if (w[0] == "frames")
        song.frames = integer(line, w[1], "a length of at least 1 frame", 1);
    else if (w[0] == "fade_out")
        song.fadeOutFrames = integer(line, w[1], "a fade-out of 0 or more frames", 0);
    else
        song.seed = static_cast<uint32_t>(wholeIn(line, w[1], "a seed 0-0xffffffff", 0, 0xffffffffL));
}

// The settings together: a length, a fade inside it, a tick rate the player's timer can count.
void checkSong(const Song& song, int lastLine)
{
    // songLine accepts no frames value below 1, so 0 means it was not written. Past this test
    // song.lines.at("frames") is sure to succeed.
    if (song.frames == 0)
        throw Error(lastLine, "a frames setting (the track's length at 44100 Hz) before the end of the file");
    // The fade may be the default: a song of 1000 frames without fade_out fails against 2205, and
    // the error then names the frames line.
    if (song.fadeOutFrames > song.frames)
        throw Error(song.lines.count("fade_out") ? song.lines.at("fade_out") : song.lines.at("frames"),
                    "a fade-out no longer than the song's " + std::to_string(song.frames) + " frames, got " +
                        std::to_string(song.fadeOutFrames));
    long period = timerPeriod(song);
    if (period < 1 || period > kMaxTimerPeriod)
    {
        int line = 0; // the tempo, unless only the row and tick settings were written
        for (const char* name : {"ticks_per_row", "rows_per_beat", "tempo"})
            if (song.lines.count(name))
                line = song.lines.at(name);
        throw Error(line, "a tick rate the player's timer can count (1 to " + std::to_string(kMaxTimerPeriod) +
                              " cycles per tick), got " + std::to_string(period) + " cycles");
    }
    // Every tick takes a byte of the player's stream at least; counted first as a double, since a long song at
    // a fast tick rate has more ticks than an int holds.
    const double ticks = std::ceil(static_cast<double>(song.frames) / kSampleRate * tickRate(song)) + 1;
    // 441000 frames last 10 seconds; at 50 ticks a second that makes 500 ticks, plus one is 501,
    // against a room of 0xd000 - 0x0900 = 50944.
    if (ticks > static_cast<double>(kStreamRoom))
        throw Error(song.lines.at("frames"), "a song the player's memory holds (at most " +
                                                 std::to_string(kStreamRoom) + " ticks), got " +
                                                 std::to_string(static_cast<long long>(ticks)) + " ticks");
}

} // namespace

// The table holds two characters per semitone, so the matching index is the semitone: F#2 gives 2
// * 12 + 6 = 30. Octaves 0 to 9 span 0 to 119. Flats, lower case and spellings such as E# match
// nothing and give -1.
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

// where tells which block is open, and ins, pat and voice tell where its lines go. Blocks do not
// nest; end leads back to Top.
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
    // These point into the song's maps. std::map keeps its elements in place when others are
    // added, so the pointers stay valid.
    Instrument* ins = nullptr;
    Pattern* pat = nullptr;
    int voice = 0;
    Line opened{0, {}}; // the header of the block being read
    while (std::getline(in, raw))
    {
        // Blank and comment lines count too, so the numbers in errors match the text.
        ++lineNo;
        Line line{lineNo, split(raw, lineNo)};
        if (line.words.empty())
            continue;
        const std::string& head = line.words[0];
        // Tested before the block readers, which would take end for a setting, a row or a pattern
        // name.
        if (where != Top && head == "end")
        {
            if (line.words.size() != 1)
                fail(line, "nothing after end");
            where = Top;
            continue;
        }
        // Catches a forgotten end at the next header, which a track block would otherwise read as
        // a pattern name.
        if (where != Top && (head == "instrument" || head == "pattern" || head == "track"))
            fail(line, "end to close the " + opened.words[0] + " " + opened.words[1] + " opened on line " +
                           std::to_string(opened.number) + ", got " + head);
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
            // A voice's track may be spread over several blocks; the entries join up in file
            // order.
            song.tracks[voice].push_back(trackLine(line));
            continue;
        }
        if (head == "instrument" || head == "pattern")
        {
            std::size_t words = head == "instrument" ? 2 : 3;
            if (line.words.size() != words)
                fail(line, head == "instrument" ? "instrument NAME" : "pattern NAME ROWS");
            const std::string& name = line.words[1];
            // count comes first because operator[] would add the name to the map. Lines are
            // numbered from 1, so 0 means the name is new.
            int earlier = head == "instrument" ? (song.instruments.count(name) ? song.instruments[name].line : 0)
                                               : (song.patterns.count(name) ? song.patterns[name].line : 0);
            if (earlier)
                fail(line, "a new " + head + " name, " + name + " is defined on line " + std::to_string(earlier));
            if (head == "instrument")
            {
                ins = &song.instruments[name];
                ins->name = name;
                ins->line = line.number;
                where = InInstrument;
            }
            else
            {
                pat = &song.patterns[name];
                pat->name = name;
                pat->line = line.number;
                pat->rows = integer(line, line.words[2], "a pattern length of at least 1 row", 1);
                where = InPattern;
            }
            // Kept for the errors about a missing end; the word count was checked above, so
            // words[1] exists.
            opened = line;
        }
        else if (head == "track")
        {
            if (line.words.size() != 2)
                fail(line, "track VOICE");
            voice = integer(line, line.words[1], "a voice 0-5", 0, kVoices - 1);
            where = InTrack;
            opened = line;
        }
        else
        {
            // An end with no block open also lands here and is refused as an unknown setting.
            songLine(song, line);
        }
    }
    if (where != Top)
        throw Error(lineNo, "end to close the " + opened.words[0] + " " + opened.words[1] + " opened on line " +
                                std::to_string(opened.number) + ", got the end of the file");
    checkSong(song, std::max(lineNo, 1)); // an empty score still has a first line to name
    return song;
}

} // namespace score
