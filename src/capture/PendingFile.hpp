// A file written under a name of its own beside its destination, moved over the destination only when complete,
// so an earlier file of that name survives every failure.
#pragma once

#include <string>

namespace capture
{

class PendingFile
{
  public:
    PendingFile() = default;
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the file unless it was kept.
    ~PendingFile();

    // Creates "<prefix>XXXXXX<suffix>" exclusively (prefix names the destination's folder) for `destination`.
    bool create(const std::string& destination, const std::string& prefix, const std::string& suffix,
                std::string& error);
    const std::string& path() const { return m_path; }
    // Renames the file over its destination.
    bool keep(std::string& error);
    void discard();

  private:
    std::string m_path;
    std::string m_destination;
};

// The folder a path's file lives in: "." for a bare name.
std::string folderOf(const std::string& path);

} // namespace capture
