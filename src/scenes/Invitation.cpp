// The invitation screen with its live countdown.
#include "app/Intro.hpp"
#include "app/Stage.hpp"
#include "scenes/Finale.hpp"
#include "scenes/Toolkit.hpp"

#include <algorithm>
#include <string>

namespace
{
constexpr unsigned int headingSize = 40;
const gfx::Vector2f headingPosition(210.f, 100.f);
constexpr unsigned int bodySize = 18;
const gfx::Vector2f bodyPosition(50.f, 200.f);
// The credit sits at the foot of the view, in line with the body and clear of its last line.
constexpr unsigned int creditSize = 16;
const gfx::Vector2f creditPosition(50.f, 560.f);

const std::wstring countdownSlot = L"%s";
} // namespace

bool finale::replaceFirst(std::wstring& text, const std::wstring& pattern, const std::wstring& replacement)
{
    const std::wstring::size_type at = text.find(pattern);
    if (at == std::wstring::npos)
        return false;
    text.replace(at, pattern.size(), replacement);
    return true;
}

gfx::FloatRect finale::addressLineBox(const std::wstring& inviteText, const std::wstring& address,
                                      const gfx::Font& font)
{
    const float lineSpacing = font.getLineSpacing(bodySize);
    const std::wstring::size_type at = inviteText.find(address);
    if (address.empty() || at == std::wstring::npos)
        return gfx::FloatRect();
    const auto line = std::count(inviteText.begin(), inviteText.begin() + static_cast<std::ptrdiff_t>(at), L'\n');
    return gfx::FloatRect(bodyPosition.x, bodyPosition.y + static_cast<float>(line) * lineSpacing,
                          static_cast<float>(stage::width) - bodyPosition.x, lineSpacing);
}

std::int64_t finale::wholeSeconds(std::chrono::system_clock::time_point now)
{
    // duration_cast truncates toward zero, which drops the fraction of the current second.
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

std::wstring finale::countdownPhrase(std::int64_t partyStart, std::int64_t now)
{
    const std::int64_t remaining = partyStart - now;
    // The texts are ASCII; to_wstring prints plain digits whatever the global locale says, and no stream is made,
    // whose locale would link all of libc++'s facets into the page.
    const auto wide = [](const char* ascii)
    { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); };
    if (remaining > 0)
        return wide(texts::countdownBefore) + std::to_wstring(remaining) + wide(texts::countdownAfter);
    return wide(texts::countdownPast);
}

void Intro::drawInvitation()
{
    gfx::Text text = makeSceneText(m_font, headingSize);
    drawString(*m_target, text, headingPosition.x, headingPosition.y, narrowString(texts::invitationHeading));

    // A fresh copy every frame keeps the slot in the template for the next one.
    std::wstring body = m_inviteText;
    const std::int64_t now = finale::wholeSeconds(m_timeline->wallClock());
    finale::replaceFirst(body, countdownSlot, finale::countdownPhrase(m_partyStart, now));
    text.setCharacterSize(bodySize);
    drawString(*m_target, text, bodyPosition.x, bodyPosition.y, gfx::String(body));

    text.setCharacterSize(creditSize);
    drawString(*m_target, text, creditPosition.x, creditPosition.y, narrowString(texts::creditLine));
}
