// The greetings block (scenes/Greetings.cpp): ten lines of entries in their form.
#include "texts/Texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Cuts the text at each separator and drops the separators, so n of them give n + 1 parts.
// Neighbouring or trailing separators give empty parts, and an empty text gives one empty part, so
// the result always has a first element. The separator must not be empty: find would then match at
// every position without moving on, and the loop would never end.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;)
    {
        const std::string::size_type at = text.find(separator, from);
        // After the last separator at is npos, and npos - from is a huge count that substr cuts
        // down to the rest of the text.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + separator.size();
    }
}

// A name: printable, no leading, trailing or doubled space, none of the entry's own marks.
bool isName(const std::string& name)
{
    // The test for empty comes first because front and back may not be called on an empty string.
    return !name.empty() && name.front() != ' ' && name.back() != ' ' && name.find("  ") == std::string::npos &&
           name.find_first_of("/^") == std::string::npos;
}

TEST(GreetingsBlock, HasTenLinesOfTwoSpacedEntriesInTheirForm)
{
    const std::string block = texts::greetingsBlock;
    // Bytes from 0x80 up fail on either kind of char: they are negative where char is signed and
    // above 0x7e where it is not.
    for (char c : block)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "not printable 7-bit ASCII: " << int(c);
    // A newline at the end would make split return an eleventh, empty line.
    ASSERT_NE(block.back(), '\n');

    const std::vector<std::string> lines = split(block, "\n");
    const std::vector<std::size_t> entriesPerLine = {6, 3, 3, 3, 4, 3, 2, 2, 2, 2};
    ASSERT_EQ(lines.size(), entriesPerLine.size());
    int withGroup = 0, withSeveralGroups = 0, withSpacedName = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
    {
        const std::string& line = lines[l];
        EXPECT_GE(line.size(), 40u) << line;
        EXPECT_LE(line.size(), 56u) << line;
        // Two spaces part the entries, so a single space stays inside a name. Three in a row would
        // leave the next entry with a leading space, which isName refuses.
        const std::vector<std::string> entries = split(line, "  ");
        EXPECT_EQ(entries.size(), entriesPerLine[l]) << line;
        for (const std::string& entry : entries)
        {
            if (entry.find(' ') != std::string::npos)
                ++withSpacedName;
            // An entry such as "a b/c^d" splits into the handle "a b" and the groups "c" and "d";
            // one without a slash is a handle alone.
            const std::vector<std::string> handleAndGroups = split(entry, "/");
            ASSERT_LE(handleAndGroups.size(), 2u) << entry;
            EXPECT_TRUE(isName(handleAndGroups[0])) << entry;
            if (handleAndGroups.size() == 1)
                continue;
            ++withGroup;
            const std::vector<std::string> groups = split(handleAndGroups[1], "^");
            EXPECT_LE(groups.size(), 3u) << entry;
            withSeveralGroups += groups.size() > 1;
            for (const std::string& group : groups)
                EXPECT_TRUE(isName(group)) << entry;
        }
    }
    // The block shows every form it allows.
    EXPECT_GT(withGroup, 0);
    EXPECT_GT(withSeveralGroups, 0);
    EXPECT_GT(withSpacedName, 0);
}

} // namespace
