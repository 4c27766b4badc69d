// The score tools: every mistake names its line and what was expected; beats, ticks and frames convert exactly.
#include "score.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace
{

// A valid score; each case rewrites one of its lines (the line numbers are the file's).
const std::vector<std::string> kScore = {
    "tempo 150",       // 1
    "rows_per_beat 4", // 2
    "ticks_per_row 6", // 3
    "frames 88200",    // 4: 121 ticks, so a track may run to row 21
    "instrument lead", // 5
    "  wave pulse",    // 6
    "end",             // 7
    "pattern intro 8", // 8
    "  0 C-4 lead",    // 9
    "  5 A-4 lead",    // 10
    "end",             // 11
    "track 0",         // 12
    "  intro",         // 13
    "end",             // 14
};

std::string scoreWith(int line, const std::string& text)
{
    std::string score;
    for (std::size_t i = 0; i < kScore.size(); ++i)
        score += (static_cast<int>(i) + 1 == line ? text : kScore[i]) + "\n";
    return score;
}

// One broken score and the exact error it must cause. The parser and the compiler tests share this
// type.
struct ErrorCase
{
    const char* name;
    int line;            // of kScore
    const char* text;    // what that line becomes
    int errorLine;       // where the error must point
    const char* message; // all of it
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << c.name;
}

// GoogleTest accepts only letters, digits and underscores here and needs the names to be unique
// within a suite, so the name field of a new case must keep to that.
std::string caseName(const testing::TestParamInfo<ErrorCase>& info)
{
    return info.param.name;
}

// --- parser ---------------------------------------------------------------------------------

class ParserErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ParserErrors, NameTheLineAndWhatWasExpected)
{
    const ErrorCase& c = GetParam();
    try
    {
        // Reaching the next statement means that nothing was thrown. An exception of another type
        // is not caught below, and GoogleTest reports it as a failure.
        score::parse(scoreWith(c.line, c.text));
        ADD_FAILURE() << "the score was accepted";
    }
    catch (const score::Error& e)
    {
        EXPECT_EQ(e.line(), c.errorLine);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Music, ParserErrors,
    testing::Values(
        ErrorCase{"TempoTypo", 1, "tempo 14O", 1, "expected a tempo above 0 beats per minute, got \"14O\""},
        ErrorCase{"TempoTooSlowForTheTimer", 1, "tempo 30", 1,
                  "expected a tick rate the player's timer can count (1 to 65536 cycles per tick), got 82104 cycles"},
        ErrorCase{"UnknownSetting", 2, "rows_per_bar 4", 2,
                  "expected a song setting (title, author, released, tempo, rows_per_beat, ticks_per_row, frames, "
                  "fade_out, seed) or instrument, pattern or track, got \"rows_per_bar\""},
        ErrorCase{"UnclosedQuote", 2, "title \"Vimbra", 2, "expected a closing quote"},
        ErrorCase{"FadeLongerThanTheSong", 4, "frames 1000", 4,
                  "expected a fade-out no longer than the song's 1000 frames, got 2205"},
        // Found by the fuzzer: more ticks than an int holds overflowed the count and the track's last row.
        ErrorCase{"SongLongerThanThePlayerHolds", 4, "frames 2147483647", 4,
                  "expected a song the player's memory holds (at most 50944 ticks), got 2921748 ticks"},
        ErrorCase{"NoFrames", 4, "", 14,
                  "expected a frames setting (the track's length at 44100 Hz) before the end of the file"},
        ErrorCase{"EnvelopeDigit", 6, "  adsr 0 9 g 6", 6, "expected an envelope digit 0-f, got \"g\""},
        ErrorCase{"Waveform", 6, "  wave sqr", 6,
                  "expected a waveform tri, saw, pulse, noise, ring or sync, got \"sqr\""},
        ErrorCase{"ValueCount", 6, "  vib 10 30", 6, "expected 3 values after vib, got 2"},
        ErrorCase{"HexTypoInEffect", 9, "  0 C-4 lead cut=0x2O0", 9,
                  "expected a cutoff 0-0x7ff for cut, got \"0x2O0\""},
        ErrorCase{"EffectOutOfRange", 9, "  0 C-4 lead res=16", 9, "expected a resonance 0-15 for res, got \"16\""},
        ErrorCase{"EmptyArpeggioStep", 9, "  0 C-4 lead arp=0,,7", 9,
                  "expected semitone offsets such as 0,4,7 for arp, got \"0,,7\""},
        ErrorCase{"UnknownEffect", 9, "  0 C-4 lead cutof=0x300", 9,
                  "expected a note effect (arp, arpspeed, rnd, slide, gate, vib, retrig, pw, legato, glide, cut, "
                  "cutslide, cutto, res, ftype, vol), got \"cutof\""},
        ErrorCase{"FilterType", 9, "  0 . ftype=lp+lq", 9,
                  "expected a filter type lp, bp or hp (combined with +) for ftype, got \"lp+lq\""},
        ErrorCase{"LegatoOff", 9, "  0 C-4 lead legato=0", 9, "expected legato=1, got \"legato=0\""},
        ErrorCase{"RowOutsideThePattern", 10, "  8 A-4 lead", 10, "expected a row 0-7 of pattern intro, got \"8\""},
        ErrorCase{"NoteTypo", 10, "  5 H-4 lead", 10, "expected a note such as C-4 or F#2, off or ., got \"H-4\""},
        ErrorCase{"NoteWithoutInstrument", 10, "  5 A-4", 10, "expected an instrument after the note A-4"},
        ErrorCase{"EndMissingBeforeTheNextBlock", 11, "", 12,
                  "expected end to close the pattern intro opened on line 8, got track"},
        ErrorCase{"Voice", 12, "track 6", 12, "expected a voice 0-5, got \"6\""},
        ErrorCase{"NegativeRest", 13, "  rest -4", 13, "expected a rest of 0 or more rows, got \"-4\""},
        ErrorCase{"NoRepeats", 13, "  intro x0", 13, "expected a repeat count of at least 1 after x, got \"0\""},
        ErrorCase{"EndMissingAtTheEndOfTheFile", 14, "", 14,
                  "expected end to close the track 0 opened on line 12, got the end of the file"},
        ErrorCase{"PatternDefinedTwice", 14, "end\npattern intro 4\nend", 15,
                  "expected a new pattern name, intro is defined on line 8"}),
    caseName);

// Found by the fuzzer: an empty score named line 0.
TEST(ScoreParser, AnEmptyScoreNamesItsFirstLine)
{
    try
    {
        score::parse("");
        ADD_FAILURE() << "the empty score was accepted";
    }
    catch (const score::Error& e)
    {
        EXPECT_EQ(e.line(), 1);
        EXPECT_EQ(std::string(e.what()),
                  "expected a frames setting (the track's length at 44100 Hz) before the end of the file");
    }
}

// --- compiler -------------------------------------------------------------------------------

class CompilerErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(CompilerErrors, NameTheLineAndWhatWasExpected)
{
    const ErrorCase& c = GetParam();
    // Parsing stays outside the try block, so an error thrown here fails the test instead of being
    // taken for the compiler's.
    score::Song song = score::parse(scoreWith(c.line, c.text)); // well-formed: only the compiler can tell
    try
    {
        score::compile(song);
        ADD_FAILURE() << "the score compiled";
    }
    catch (const score::Error& e)
    {
        EXPECT_EQ(e.line(), c.errorLine);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Music, CompilerErrors,
    testing::Values(ErrorCase{"InstrumentOfANote", 9, "  0 C-4 laed", 9,
                              "expected an instrument defined in the score, got \"laed\""},
                    ErrorCase{"InstrumentOfATrack", 13, "  intro @echo", 13,
                              "expected an instrument defined in the score, got \"echo\""},
                    ErrorCase{"Pattern", 13, "  intr", 13, "expected a pattern defined in the score, got \"intr\""},
                    ErrorCase{"TrackLongerThanTheSong", 13, "  intro x3", 13,
                              "expected voice 0's track to end by row 21 (the song's frames), got row 24"},
                    ErrorCase{"RestLongerThanTheSong", 13, "  intro x2\n  rest 6", 14,
                              "expected voice 0's track to end by row 21 (the song's frames), got row 22"}),
    caseName);

// The accepted side of the limit that the two cases above exceed: 16 rows of intro and 5 of rest
// end at exactly row 21. The last tick, 120, is the first of row 20, so the song keeps its 121
// ticks although 21 full rows would take 126.
TEST(CompilerErrors, TrackEndingOnTheRowAfterTheLastTickCompiles)
{
    score::Song song = score::parse(scoreWith(13, "  intro x2\n  rest 5"));
    EXPECT_EQ(score::compile(song).size(), 121u);
}

// --- units: beats, rows and ticks to seconds, frames and timer cycles --------------------

struct SongUnits
{
    const char* name;
    // Kept as text so that the score holds it exactly as written here, fractions such as 93.75
    // included.
    const char* tempo;
    int rowsPerBeat, ticksPerRow;
    long frames;
    // Equals tempo * rowsPerBeat * ticksPerRow / 60; for the soundtrack 102 * 4 * 6 / 60 = 40.8.
    double tickRate; // ticks per second
    // The song's length in ticks, rounded up, plus one. 44100 frames at 60 ticks a second are
    // exactly 60 ticks and give 61; one frame more starts another tick and gives 62.
    int ticks;       // compiled
    long period;     // CIA cycles per tick
};

std::ostream& operator<<(std::ostream& out, const SongUnits& c)
{
    return out << c.name;
}

class ScoreUnits : public testing::TestWithParam<SongUnits>
{
};

TEST_P(ScoreUnits, TicksCoverTheFramesAtTheTimersRate)
{
    const SongUnits& c = GetParam();
    // A score of settings alone, without instruments, patterns or tracks. It still has to compile
    // to the full number of ticks, because the length comes from the frames setting and not from
    // the notes.
    std::ostringstream text;
    text << "tempo " << c.tempo << "\nrows_per_beat " << c.rowsPerBeat << "\nticks_per_row " << c.ticksPerRow
         << "\nframes " << c.frames << "\nfade_out 0\n";
    score::Song song = score::parse(text.str());
    EXPECT_DOUBLE_EQ(score::tickRate(song), c.tickRate);
    EXPECT_EQ(score::tickCount(song), c.ticks);
    // One entry per tick, so the compiled song must be as long as tickCount() says.
    EXPECT_EQ(score::compile(song).size(), static_cast<std::size_t>(c.ticks));
    EXPECT_EQ(score::timerPeriod(song), c.period);
}

// Periods are PAL clock / tick rate, rounded to nearest: 16420.81, 24148.25, 17593.73, 49262.43, 39409.94.
INSTANTIATE_TEST_SUITE_P(Music, ScoreUnits,
                         testing::Values(SongUnits{"OneSecond", "150", 4, 6, 44100, 60.0, 61, 16421},
                                         SongUnits{"OneFrameMore", "150", 4, 6, 44101, 60.0, 62, 16421},
                                         SongUnits{"Soundtrack", "102", 4, 6, 1452976, 40.8, 1346, 24148},
                                         SongUnits{"Jingle", "140", 4, 6, 877669, 56.0, 1116, 17594},
                                         SongUnits{"EighthsOfFiveTicks", "120", 2, 5, 22050, 20.0, 11, 49262},
                                         SongUnits{"FractionalTempo", "93.75", 4, 4, 4410, 25.0, 4, 39410}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where each note starts (its gate opening) and the pitch it gets, from the compiled writes.
struct Onset
{
    int tick;
    int frequency; // SID register value
    // EXPECT_EQ on two vectors of onsets compares their elements with this.
    bool operator==(const Onset& o) const { return tick == o.tick && frequency == o.frequency; }
};

std::ostream& operator<<(std::ostream& out, const Onset& o)
{
    return out << "{tick " << o.tick << ", frequency " << o.frequency << "}";
}

// Replays the register writes tick by tick and reports an onset wherever the voice's gate is
// closed after one tick and open after the next. Registers keep their values between ticks, as on
// the chip, so a tick without writes changes nothing.
std::vector<Onset> onsets(const std::vector<score::Frame>& frames, int voice)
{
    // A SID has three voices of 7 registers each, and the second chip's registers start at 0x20.
    // Voice 4, for example, is the middle voice of the second chip, at 0x20 + 7 = 0x27.
    int base = (voice / 3) * 0x20 + (voice % 3) * 7;
    int regs[0x40] = {};
    std::vector<Onset> found;
    for (std::size_t t = 0; t < frames.size(); ++t)
    {
        // Bit 0 of a voice's fifth register, its control register, is the gate. It has to be read
        // before this tick's writes replace it.
        bool gateWas = regs[base + 4] & 1;
        for (const score::Write& w : frames[t])
            regs[w.reg] = w.value;
        // Looked at after the whole tick is applied, so it does not matter whether the frequency
        // or the gate was written first. The frequency is split into a low and a high byte: 0x67
        // and 0x11 make 0x1167, which is 4455.
        if (!gateWas && (regs[base + 4] & 1))
            found.push_back({static_cast<int>(t), regs[base] | regs[base + 1] << 8});
    }
    return found;
}

struct TimingCase
{
    const char* name;
    int ticksPerRow;
    // May hold several lines; they all land inside the track block, before its end.
    const char* track; // replaces line 13
    std::vector<Onset> expected;
};

std::ostream& operator<<(std::ostream& out, const TimingCase& c)
{
    return out << c.name;
}

class NoteTiming : public testing::TestWithParam<TimingCase>
{
};

// An onset's tick is its row in the song times the ticks per row. After a rest of 2 rows at 3
// ticks each, the A-4 on row 5 of the pattern sounds at (2 + 5) * 3 = 21. Pitches are rounded
// after transposing: A-4 an octave up is 2 * 7492.4998, so 14985, where doubling the rounded 7492
// would give 14984.
TEST_P(NoteTiming, NotesStartOnTheTickOfTheirRowAtTheirPitch)
{
    const TimingCase& c = GetParam();
    std::string text = scoreWith(13, c.track);
    text.replace(text.find("ticks_per_row 6"), 15, "ticks_per_row " + std::to_string(c.ticksPerRow));
    EXPECT_EQ(onsets(score::compile(score::parse(text)), 0), c.expected);
}

// Pattern "intro": C-4 on row 0, A-4 on row 5. A-4 is 440 Hz: 7492.4998 in the register.
INSTANTIATE_TEST_SUITE_P(Music, NoteTiming,
                         testing::Values(TimingCase{"Plain", 6, "  intro", {{0, 4455}, {30, 7492}}},
                                         TimingCase{"AfterARest", 3, "  rest 2\n  intro", {{6, 4455}, {21, 7492}}},
                                         TimingCase{"RepeatedAnOctaveUp",
                                                    6,
                                                    "  intro +12 x2",
                                                    {{0, 8910}, {30, 14985}, {48, 8910}, {78, 14985}}},
                                         TimingCase{"TransposedDown", 6, "  intro -12", {{0, 2228}, {30, 3746}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the scorec program ---------------------------------------------------------------------

namespace fs = std::filesystem;

struct ScorecRun
{
    // The exit code, or -1 when the command did not end by exiting.
    int status;
    std::string errors;
};

// Compiles `text` with the built scorec; returns its exit status and what it wrote on stderr.
ScorecRun scorec(const std::string& name, const std::string& text)
{
    fs::path dir = fs::path(SCORE_SCRATCH) / name;
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the score is completely on disk
    // before scorec reads it. The folder has to exist first, as a stream does not create one.
    std::ofstream(dir / "in.score") << text;
    std::string command = std::string("\"") + SCOREC + "\" \"" + (dir / "in.score").string() + "\" \"" +
                          (dir / "out.a").string() + "\" \"" + (dir / "out.settings").string() + "\" >/dev/null 2>\"" +
                          (dir / "stderr").string() + "\"";
    int status = std::system(command.c_str());
    std::ifstream err(dir / "stderr");
    // std::system returns a wait status on POSIX, not the exit code itself, so the code has to be
    // extracted with these macros.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            {std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()}};
}

struct ProgramCase
{
    const char* name;
    int line;
    const char* text;
    // Just the beginning, so that a case can leave out a figure at the end, as StreamTooLong does
    // with the byte count.
    const char* report; // how the line starts after "<file>:"
};

std::ostream& operator<<(std::ostream& out, const ProgramCase& c)
{
    return out << c.name;
}

class ScorecFailure : public testing::TestWithParam<ProgramCase>
{
};

TEST_P(ScorecFailure, PrintsOneLineWithFileAndLineAndExitsNonZero)
{
    const ProgramCase& c = GetParam();
    // The case name doubles as the scratch folder, so cases do not overwrite each other's files.
    // In StreamTooLong, 33075000 frames are 750 seconds, or 45001 ticks, which lets a track run to
    // row 7501; the 7400 one-row repeats fit, and the stream's size is what stops the compiler.
    ScorecRun run = scorec(c.name, scoreWith(c.line, c.text));
    EXPECT_EQ(run.status, 1);
    std::string file = (fs::path(SCORE_SCRATCH) / c.name / "in.score").string();
    std::string start = file + ":" + c.report;
    // substr() copes with output shorter than the expected start, so an empty or cut-off message
    // fails here instead of throwing.
    EXPECT_EQ(run.errors.substr(0, start.size()), start);
    // The first line break must also be the last character, which rules out a second line.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors; // one line
}

// A stream over the room between the player and the I/O area: 45001 ticks, within the room, but a note a row on
// a second voice takes more bytes than it holds.
INSTANTIATE_TEST_SUITE_P(Music, ScorecFailure,
                         testing::Values(ProgramCase{"Parser", 6, "  adsr 0 9 a",
                                                     "6: expected 4 values after adsr, got 3"},
                                         ProgramCase{"Compiler", 13, "  intro @echo",
                                                     "13: expected an instrument defined in the score, got \"echo\""},
                                         ProgramCase{"StreamTooLong", 4,
                                                     "frames 33075000\npattern busy 1\n  0 C-4 lead\nend\n"
                                                     "track 1\n  busy x7400\nend",
                                                     "4: expected a stream of at most 50944 bytes, got "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scorec, ValidScoreWritesTheTimerPeriodAndSettings)
{
    // No line has the number 0, so this compiles kScore as it stands.
    ScorecRun run = scorec("Valid", scoreWith(0, ""));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    fs::path dir = fs::path(SCORE_SCRATCH) / "Valid";
    std::ifstream code(dir / "out.a");
    std::string text{std::istreambuf_iterator<char>(code), std::istreambuf_iterator<char>()};
    // 60 ticks a second on the PAL clock: 985248 / 60 = 16420.8, rounded to 16421. The line breaks
    // around the text make it match a whole line.
    EXPECT_NE(text.find("\nPERIOD = 16421\n"), std::string::npos);
    std::ifstream settings(dir / "out.settings");
    std::string lines{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
    // The score sets no fade_out, so this also pins the default of 2205 frames, a twentieth of a
    // second at 44100 Hz, and its place right after frames.
    EXPECT_NE(lines.find("\nframes 88200\nfade_out 2205\n"), std::string::npos);
}

} // namespace
