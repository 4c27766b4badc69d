// One still per scene beside the video, at a moment that shows the scene well; kept only if the video is.
#pragma once

#include "capture/PendingFile.hpp"

#include <SFML/Graphics/Texture.hpp>

#include <array>
#include <string>
#include <vector>

class Intro;

namespace capture
{

class Stills
{
  public:
    static constexpr std::size_t count = 7;

    // Whether `dir` is a folder to write into, or one that can be made; creates nothing.
    static bool check(const std::string& dir, std::string& error);

    // An empty folder name: no stills. Makes the folder when it is missing, and takes it away again on discard.
    explicit Stills(std::string dir) : m_dir(std::move(dir)) {}
    Stills(const Stills&) = delete;
    Stills& operator=(const Stills&) = delete;
    ~Stills();
    bool prepare(std::string& error);

    // The still this frame of the show should give, or -1; asked before the frame is drawn.
    int due(const Intro& intro) const;
    // Writes the drawn frame as still `index`, under a name of its own until keep().
    bool save(int index, const sf::Texture& frame, std::string& error);
    bool keep(std::string& error);
    // Removes what this run made: the unfinished stills, and the folder if the run created it.
    void discard();

  private:
    std::string m_dir;
    bool m_madeFolder = false;
    std::array<bool, count> m_taken{};
    std::vector<PendingFile> m_files;
};

} // namespace capture
