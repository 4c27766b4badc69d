// Temporary names made with mkstemps: unique, created exclusively, in the destination's folder so the final rename
// stays on one file system and is atomic.
#include "capture/PendingFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
mode_t creationMask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
} // namespace

capture::PendingFile::PendingFile(PendingFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_destination(std::move(other.m_destination))
{
}

capture::PendingFile& capture::PendingFile::operator=(PendingFile&& other) noexcept
{
    if (this != &other)
    {
        discard();
        m_path = std::exchange(other.m_path, {});
        m_destination = std::move(other.m_destination);
    }
    return *this;
}

capture::PendingFile::~PendingFile()
{
    discard();
}

bool capture::PendingFile::create(const std::string& destination, const std::string& prefix, const std::string& suffix,
                                  std::string& error)
{
    discard();
    const std::string pattern = prefix + "XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
    {
        error = "cannot write " + destination + ": " + std::strerror(errno);
        return false;
    }
    // mkstemps makes the file private; the finished one gets the mode any new file of the user's would.
    fchmod(fd, 0666 & ~creationMask());
    close(fd);
    m_path = name.data();
    m_destination = destination;
    return true;
}

bool capture::PendingFile::keep(std::string& error)
{
    if (std::rename(m_path.c_str(), m_destination.c_str()) != 0)
    {
        error = "cannot write " + m_destination + ": " + std::strerror(errno);
        return false;
    }
    m_path.clear();
    return true;
}

void capture::PendingFile::discard()
{
    if (!m_path.empty())
        unlink(m_path.c_str());
    m_path.clear();
}

std::string capture::folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
