// The shared cue table on a real window: each cue's scene drawn at its moment passes the cue's pixel checks.
#include "RenderFixture.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>

namespace
{
using Json = nlohmann::json;

// The cue table's pixel tests, each against its number from the table's pixelTests.
using PixelTest = bool (*)(sf::Color, int);

// The brightest channel decides, strictly: with a limit of 100, (101, 0, 0) passes and (100, 100,
// 100) does not.
bool lit(sf::Color c, int above)
{
    return std::max({c.r, c.g, c.b}) > above;
}

// The darkest channel must clear the limit, so a saturated colour such as (255, 255, 0) fails
// however bright it is.
bool white(sf::Color c, int above)
{
    return std::min({c.r, c.g, c.b}) > above;
}

// Measures the spread between channels: (200, 120, 110) spreads 90, while a grey of any brightness
// spreads 0.
bool coloured(sf::Color c, int apart)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > apart;
}

const std::map<std::string, PixelTest> pixelTests = {{"lit", lit}, {"white", white}, {"coloured", coloured}};

// The box is left, top, width, height with the far edges excluded: [10, 20, 3, 2] visits x 10 to
// 12 and y 20 to 21, six pixels. Unlike countNot, nothing is clipped here, so a box must lie
// within the frame.
int countWhere(const sf::Image& frame, const Json& box, PixelTest predicate, int limit)
{
    int count = 0;
    for (int y = box[1].get<int>(); y < box[1].get<int>() + box[3].get<int>(); ++y)
        for (int x = box[0].get<int>(); x < box[0].get<int>() + box[2].get<int>(); ++x)
            count += predicate(frame.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)), limit);
    return count;
}

const std::map<std::string, int> states = {{"Question", Question},     {"Refusals", Refusals},
                                           {"Title", Title},           {"Scroller", Scroller},
                                           {"RasterBars", RasterBars}, {"Greetings", Greetings}};

class CueRenderTest : public RenderFixture
{
};
} // namespace

TEST_F(CueRenderTest, EveryCueOfTheSharedTableShowsOnAPinnedClock)
{
    std::ifstream file(VIMBRA_CUES_FILE);
    ASSERT_TRUE(file) << VIMBRA_CUES_FILE;
    const Json table = Json::parse(file);
    const Json& cues = table.at("cues");
    const Json& limits = table.at("pixelTests");
    // With no cues the loop below would run zero times and the test would pass.
    ASSERT_FALSE(cues.empty());
    for (const Json& cue : cues)
    {
        const std::string name = cue["name"];
        SCOPED_TRACE(name);
        ASSERT_EQ(states.count(cue["state"]), 1u) << "unknown state " << cue["state"];
        clearFrame();
        // The cues share one intro, so a sound pinned by the previous cue would still hold its
        // offset.
        intro().m_jingle.stop();
        intro().m_music.stop();
        // A jingle cue gives its moment in seconds, any other in soundtrack beats.
        if (cue["clock"] == "jingle")
            pinJingle(cue["at"].get<float>());
        else
            pinBeatAtLeast(cue["at"].get<float>());
        // Set for each cue, since drawing the scroller moves it.
        intro().m_scrollX = cue.value("scrollX", 800);
        intro().m_state = states.at(cue["state"]);
        intro().render();
        const sf::Image frame = grabFrame();
        for (const Json& check : cue["checks"])
        {
            // A misspelt test name would otherwise check nothing the cue meant.
            const auto test = pixelTests.find(check["test"].get<std::string>());
            if (test == pixelTests.end())
            {
                ADD_FAILURE() << "unknown test " << check["test"] << " in " << check.dump();
                continue;
            }
            const int n = countWhere(frame, check["box"], test->second, limits.at(test->first).get<int>());
            EXPECT_GE(n, check["min"].get<int>()) << check.dump();
            // The key must exist even without an upper bound, as null, because operator[] on a
            // const object does not add missing keys.
            if (!check["max"].is_null())
            {
                EXPECT_LE(n, check["max"].get<int>()) << check.dump();
            }
        }
    }
}
