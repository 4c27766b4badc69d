// Undecodable media end the run before its first frame, with one line naming the asset and a failure status.
#include "app/Intro.hpp"
#include "intro/Run.hpp"
#include "media/Assets.hpp"
#include "sound/Decoded.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// A FLAC signature followed by rubbish: the decoder starts, then gives up.
const unsigned char brokenFlac[] = {'f', 'L', 'a', 'C', 0x00, 0x00, 0x00, 0x22, 0xde, 0xad, 0xbe, 0xef, 0x01, 0x02};

// The pack in media::assets() is shared by the whole test program, while m_intro is new for each
// test, so only the pack has to be put back afterwards.
class MediaFailure : public ::testing::Test
{
  protected:
    void TearDown() override { media::assets() = media::embedded(); }

    // Runs the intro with the given pack and returns its status; stderr is kept in m_stderr.
    int runWith(const media::Pack& pack)
    {
        // The pack is swapped in first because the null passed for the early media leaves the
        // decoding to the run itself.
        media::assets() = pack;
        ::testing::internal::CaptureStderr();
        const int status = runIntro(m_intro, false, nullptr);
        m_stderr = ::testing::internal::GetCapturedStderr();
        return status;
    }

    Intro m_intro;
    std::string m_stderr;
};

media::Pack withBroken(media::Blob media::Pack::*which)
{
    media::Pack pack = media::embedded();
    // Only the chosen blob of the copied pack changes. It points into the static array of 14
    // bytes, so it stays valid after this function returns.
    pack.*which = {brokenFlac, sizeof(brokenFlac)};
    return pack;
}
} // namespace

TEST_F(MediaFailure, BrokenSoundtrackStillDecodesJingleAndFontButDrawsNoFrame)
{
    EXPECT_NE(runWith(withBroken(&media::Pack::soundtrack)), 0);
    EXPECT_EQ(m_intro.m_state, Stopped);
    // The search includes the newline, so the message must end right after the asset's name.
    EXPECT_NE(m_stderr.find("vimbra-invitation: cannot decode the embedded soundtrack\n"), std::string::npos)
        << m_stderr;
    // A broken soundtrack does not cut the loading short: the jingle and the font are still
    // filled, unlike after a broken jingle, which leaves the font empty.
    EXPECT_GT(m_intro.m_jingleBuffer.getSampleCount(), 0u);
    EXPECT_FALSE(m_intro.m_font.getInfo().family.empty());
    // The first frame would have started the jingle.
    EXPECT_EQ(m_intro.m_jingle.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(m_intro.m_jingle.getPlayingOffset(), sf::Time::Zero);
}

// Decoded while the prompt is up, before any window: a show that cannot run opens none.
TEST_F(MediaFailure, BrokenMediaDecodedEarlyOpenNoWindow)
{
    // The first element spells out std::pair so that the list's element type can be deduced; the
    // second is then built from plain braces.
    for (const auto& [which, name] :
         {std::pair{&media::Pack::soundtrack, "soundtrack"}, {&media::Pack::jingle, "jingle"}})
    {
        media::assets() = withBroken(which);
        ::testing::internal::CaptureStderr();
        // Capture is already on and the broken pack in place, so a message is caught whether this
        // call or the run prints it.
        EarlyMedia early = decodeMediaEarly();
        Intro intro;
        EXPECT_NE(runIntro(intro, false, &early), 0) << name;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(intro.m_state, Stopped) << name;
        EXPECT_FALSE(intro.m_window.isOpen()) << name;
        EXPECT_NE(err.find(std::string("cannot decode the embedded ") + name + "\n"), std::string::npos) << err;
    }
}

TEST_F(MediaFailure, BrokenJingleSkipsTheFont)
{
    EXPECT_NE(runWith(withBroken(&media::Pack::jingle)), 0);
    EXPECT_EQ(m_intro.m_state, Stopped);
    EXPECT_NE(m_stderr.find("vimbra-invitation: cannot decode the embedded jingle\n"), std::string::npos) << m_stderr;
    EXPECT_EQ(m_stderr.find("soundtrack"), std::string::npos) << m_stderr;
    EXPECT_GT(m_intro.m_musicBuffer.getSampleCount(), 0u);
    EXPECT_TRUE(m_intro.m_font.getInfo().family.empty());
}

// Decoded while the prompt is up, the tracks are the samples the buffers would have decoded themselves.
TEST_F(MediaFailure, TracksDecodedEarlyAreTheSamplesTheBuffersDecode)
{
    EarlyMedia early = decodeMediaEarly();
    ASSERT_TRUE(early.soundtrackDecoded && early.jingleDecoded);
    for (const auto& [track, blob] : {std::pair{&early.soundtrack, media::embedded().soundtrack},
                                      {&early.jingle, media::embedded().jingle}})
    {
        sound::SoundBuffer direct;
        ASSERT_TRUE(direct.loadFromMemory(blob.data, blob.size));
        sound::SoundBuffer handed;
        // Handing over empties the track, so the comparisons below read the buffer and not the
        // track.
        ASSERT_TRUE(sound::loadDecoded(handed, *track));
        // This must stop the test on a mismatch: std::equal below walks as many samples in direct
        // as handed holds, and would read past the end of a shorter one.
        ASSERT_EQ(handed.getSampleCount(), direct.getSampleCount());
        EXPECT_EQ(handed.getSampleRate(), direct.getSampleRate());
        EXPECT_EQ(handed.getChannelCount(), direct.getChannelCount());
        EXPECT_TRUE(std::equal(handed.getSamples(), handed.getSamples() + handed.getSampleCount(), direct.getSamples()));
        EXPECT_TRUE(track->samples.empty()) << "the handed track's samples were kept beside the buffer's";
    }
}

TEST_F(MediaFailure, EmbeddedMediaDecodeAndTheShowIsReadyToRun)
{
    media::assets() = media::embedded();
    m_intro.setTitle("media test");
    m_intro.start(false);
    m_intro.loadJingleAndFont();
    EXPECT_EQ(m_intro.m_state, StartJingle);
    // The count covers both channels: 1452976 frames times 2 is 2905952 samples, about 33 seconds
    // at 44100 Hz.
    EXPECT_EQ(m_intro.m_musicBuffer.getSampleCount(), 1452976u * 2);
    EXPECT_EQ(m_intro.m_jingleBuffer.getSampleCount(), 877669u * 2);
    EXPECT_FALSE(m_intro.m_font.getInfo().family.empty());
}

namespace
{
// The width and height at the head of the window's _NET_WM_ICON, or nothing when it has no icon.
std::vector<unsigned long> iconHeader(const sf::Window& window)
{
    Display* display = XOpenDisplay(nullptr);
    std::vector<unsigned long> header;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Offset 0 and length 2 ask for the first two 32-bit items only, not the pixels after them.
    // Xlib also returns Success for a property that does not exist, so data is checked as well and
    // the header then stays empty.
    if (XGetWindowProperty(display, window.getSystemHandle(), XInternAtom(display, "_NET_WM_ICON", False), 0, 2, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux. Read as 32-bit
        // integers, a 512 by 512 icon would give 512 and 0 there.
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        header.assign(values, values + count);
        XFree(data);
    }
    XCloseDisplay(display);
    return header;
}
} // namespace

TEST_F(MediaFailure, TheWindowTakesTheIconOnlyWhenItDecodes)
{
    for (bool broken : {false, true})
    {
        media::Pack pack = media::embedded();
        if (broken)
            pack.icon = {brokenFlac, sizeof(brokenFlac)};
        media::assets() = pack;
        // A new Intro for each pass gives a new window, so the icon set in the first pass cannot
        // show up in the second.
        Intro intro;
        intro.setTitle("icon test");
        intro.createWindow(false);
        ASSERT_TRUE(intro.m_window.isOpen());
        // An undecodable icon is not a failure of the show: the window still opens, only without
        // the property.
        const std::vector<unsigned long> expected =
            broken ? std::vector<unsigned long>{} : std::vector<unsigned long>{512, 512};
        EXPECT_EQ(iconHeader(intro.m_window), expected) << (broken ? "undecodable icon" : "embedded icon");
    }
}
