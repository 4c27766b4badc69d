// SFML's err() stream pointed at a gate that holds, passes or drops what the library writes.
#include "intro/LibraryLog.hpp"

#include <SFML/System/Err.hpp>

#include <cstdio>
#include <streambuf>
#include <string>

namespace
{
class Gate : public std::streambuf
{
  public:
    enum class Mode
    {
        Hold,
        Pass,
        Drop
    };

    Mode m_mode = Mode::Pass;
    std::string m_held;

  protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        // A start-up that ends up holding much more than a screenful is not going to be read anyway.
        constexpr std::size_t holdLimit = 64 * 1024;
        if (m_mode == Mode::Hold && m_held.size() < holdLimit)
            m_held.append(text, static_cast<std::size_t>(count));
        else if (m_mode == Mode::Pass)
            std::fwrite(text, 1, static_cast<std::size_t>(count), stderr);
        return count;
    }
};

// Never destroyed: the library may still write while static objects are torn down at exit.
Gate& gate()
{
    static Gate* const instance = new Gate;
    return *instance;
}

void install(Gate::Mode mode)
{
    gate().m_mode = mode;
    sf::err().rdbuf(&gate());
}
} // namespace

void library_log::hold()
{
    install(Gate::Mode::Hold);
}

void library_log::release()
{
    Gate& g = gate();
    std::fwrite(g.m_held.data(), 1, g.m_held.size(), stderr);
    g.m_held.clear();
    install(Gate::Mode::Pass);
}

void library_log::keepReasonOnly()
{
    Gate& g = gate();
    const std::string reason = g.m_held.substr(0, g.m_held.find('\n'));
    if (!reason.empty())
        std::fprintf(stderr, "%s\n", reason.c_str());
    g.m_held.clear();
    install(Gate::Mode::Drop);
}
