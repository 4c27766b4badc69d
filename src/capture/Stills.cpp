// The stills of a capture: which frame of each scene, and their files.
#include "capture/Stills.hpp"

#include "app/Intro.hpp"
#include "scenes/Marks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// The first frame of the scene at or past a moment that shows it well.
enum class StillClock
{
    // No moment to wait for: any frame of the scene will do, and the rule's mark is not read.
    FirstFrame,
    Jingle,
    Beat
};

struct StillRule
{
    int state;
    const char* name;
    StillClock clock;
    float mark;
};

// A rule's place here is the index that due() returns, save() takes and m_taken is kept by. The
// name becomes the file name.
constexpr std::array<StillRule, capture::Stills::count> rules = {{
    {Question, "1-question", StillClock::Jingle, 2.0f},     // "Imbra?" answered "Ja."
    {Refusals, "2-refusals", StillClock::Beat, 6.5f},       // "Nope" in full, the answer rising
    {Title, "3-title", StillClock::Beat, 44.f},             // title and the whole date line in rainbow
    {Scroller, "4-scroller", StillClock::Beat, 50.5f},      // the message on its wave
    {RasterBars, "5-raster-bars", StillClock::Beat, 52.8f}, // bars and the broken scroller
    {Greetings, "6-greetings", StillClock::FirstFrame, 0.f},
    {Invitation, "7-invitation", StillClock::FirstFrame, 0.f},
}};

// Frames rarely land exactly on a mark, so reaching or passing it counts: with a mark of 6.5,
// beats 6.48 and 6.52 give the still on the second frame.
bool reached(const StillRule& rule, const Intro& intro)
{
    switch (rule.clock)
    {
    case StillClock::Jingle: return intro.jingleTime() >= rule.mark;
    case StillClock::Beat: return intro.beatPosition() >= rule.mark;
    default: return true;
    }
}

bool writableFolder(const std::string& dir)
{
    struct stat info;
    // Adding a file to a folder takes both write and search permission on it.
    return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string withoutTrailingSlashes(std::string dir)
{
    // "out/stills//" becomes "out/stills" before its parent is looked up, while a lone "/" stays
    // as it is.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}
} // namespace

bool capture::Stills::check(const std::string& dir, std::string& error)
{
    struct stat info;
    if (stat(dir.c_str(), &info) == 0)
    {
        if (writableFolder(dir))
            return true;
        error = "cannot write stills into " + dir;
        return false;
    }
    // Kept now, because the calls below can overwrite errno.
    int reason = errno;
    const std::string parent = folderOf(withoutTrailingSlashes(dir));
    if (reason == ENOENT)
    {
        if (writableFolder(parent))
            return true;
        // The folder itself is merely missing, so the parent gives the useful reason: its own stat
        // error, no write permission, or not being a folder at all.
        reason = stat(parent.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EACCES : ENOTDIR;
    }
    error = "cannot create the stills folder " + dir + ": " + std::strerror(reason);
    return false;
}

capture::Stills::~Stills()
{
    discard();
}

bool capture::Stills::prepare(std::string& error)
{
    if (m_dir.empty() || writableFolder(m_dir))
        return true;
    // Makes the last level only, so a missing parent fails here. So does a path that exists but
    // cannot be written into, with "File exists".
    if (mkdir(m_dir.c_str(), 0777) != 0)
    {
        error = "cannot create the stills folder " + m_dir + ": " + std::strerror(errno);
        return false;
    }
    m_madeFolder = true;
    return true;
}

int capture::Stills::due(const Intro& intro) const
{
    if (m_dir.empty())
        return -1;
    // At most one still per frame, the first rule that fits. Taken ones are skipped, or every
    // later frame of the scene would match again.
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (!m_taken[i] && rules[i].state == intro.m_state && reached(rules[i], intro))
            return static_cast<int>(i);
    return -1;
}

bool capture::Stills::save(int index, const sf::Texture& frame, std::string& error)
{
    const StillRule& rule = rules[static_cast<std::size_t>(index)];
    // Set before anything can fail, so a still is tried once only.
    m_taken[static_cast<std::size_t>(index)] = true;
    const std::string destination = m_dir + "/" + rule.name + ".png";
    PendingFile file;
    if (!file.create(destination, m_dir + "/" + rule.name + ".", ".part.png", error))
        return false;
    // The path is copied out before the move, and the file joins the list before it is written, so
    // discard() also covers one whose writing failed.
    const std::string path = file.path();
    m_files.push_back(std::move(file));
    if (!frame.copyToImage().saveToFile(path))
    {
        error = "cannot write the still " + destination;
        return false;
    }
    return true;
}

bool capture::Stills::keep(std::string& error)
{
    // A failure returns with the list and the folder flag untouched, which leaves them for
    // discard() to deal with.
    for (PendingFile& file : m_files)
        if (!file.keep(error))
            return false;
    m_files.clear();
    // The folder now belongs to the user; the destructor's discard() must not try to remove it.
    m_madeFolder = false;
    return true;
}

void capture::Stills::discard()
{
    // The files go first, since rmdir removes only an empty folder. One that holds anything else
    // stays.
    m_files.clear();
    if (m_madeFolder)
        rmdir(m_dir.c_str());
    m_madeFolder = false;
}
