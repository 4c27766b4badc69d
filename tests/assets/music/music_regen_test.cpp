// Rebuilds the music tools from scratch twice and checks the tracks come out byte for byte the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty vector, not an error, so a caller has to rule out
// empty before it compares.
std::vector<char> bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(const std::string& command)
{
    return std::system(command.c_str());
}

// Configures the tools project in its own folder and renders the music into folder/out.
fs::path render(const std::string& name)
{
    fs::path dir = fs::path(REGEN_SCRATCH) / name;
    // CMake would otherwise reuse the cache and objects of an earlier run, and an old track left
    // in out could pass for a new one.
    fs::remove_all(dir);
    std::string cmake = std::string("\"") + CMAKE_COMMAND_PATH + "\"";
    std::string configure = cmake + " -S \"" VIMBRA_TOOLS_SOURCE "\" -B \"" + (dir / "build").string() +
                            "\" -DVIMBRA_ASSET_OUT=\"" + (dir / "out").string() + "\" > \"" + (dir.string() + ".log") +
                            "\" 2>&1";
    // The shell opens the log before CMake starts, so the folder that holds it must exist by now.
    // The log lies beside dir, and the build step appends to it.
    fs::create_directories(dir);
    EXPECT_EQ(run(configure), 0) << configure;
    std::string build = cmake + " --build \"" + (dir / "build").string() + "\" --target music_assets -j2 >> \"" +
                        (dir.string() + ".log") + "\" 2>&1";
    EXPECT_EQ(run(build), 0) << build;
    return dir / "out";
}

TEST(MusicRegeneration, SameScoresGiveSameBytesAsCommitted)
{
    fs::path first = render("first");
    fs::path second = render("second");
    for (const char* file :
         {"jingle.flac", "soundtrack.flac", "jingle.sid", "soundtrack.sid", "jingle.mastering", "soundtrack.mastering"})
    {
        std::vector<char> a = bytes(first / file);
        // Missing files read as empty and would compare equal below. A failed build in render() is
        // recorded without stopping the test, so this is where it ends.
        ASSERT_FALSE(a.empty()) << file << " was not rendered";
        EXPECT_TRUE(a == bytes(second / file)) << file << " differs between two renders";
        EXPECT_TRUE(a == bytes(fs::path(VIMBRA_ASSET_DIR) / file)) << file << " differs from the committed asset";
    }
}

} // namespace
