// String: narrow characters widened and narrowed as sf::String's ANSI conversion does in the classic locale.
#include "gfx/web/String.hpp"

#include <cstring>
#include <cwchar>

namespace gfx
{
namespace
{
// The classic locale's ctype knows ASCII alone: any other byte widens to WEOF, no character.
char32_t widen(char ansiChar)
{
    const auto byte = static_cast<unsigned char>(ansiChar);
    return byte < 0x80 ? char32_t{byte} : char32_t{0xFFFFFFFF};
}

// The lead byte tells the sequence length and each following byte carries six bits under the
// prefix 0x80.
void appendUtf8(std::string& out, std::uint32_t c)
{
    // An invalid code point becomes nothing, as in SFML's encoder without a replacement.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return;
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        // Two bytes: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // Three bytes: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        // Four bytes: 0x1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

String::String(char ansiChar) : m_string(1, widen(ansiChar))
{
}

String::String(wchar_t wideChar) : m_string(1, static_cast<char32_t>(static_cast<std::uint32_t>(wideChar)))
{
}

String::String(char32_t utf32Char) : m_string(1, utf32Char)
{
}

String::String(const char* ansiString)
{
    if (ansiString != nullptr)
        *this = String(std::string(ansiString));
}

String::String(const std::string& ansiString)
{
    m_string.reserve(ansiString.size());
    for (const char c : ansiString)
        m_string += widen(c);
}

String::String(const wchar_t* wideString)
{
    if (wideString != nullptr)
        *this = String(std::wstring(wideString));
}

String::String(const std::wstring& wideString)
{
    m_string.reserve(wideString.size());
    for (const wchar_t c : wideString)
        m_string += static_cast<char32_t>(static_cast<std::uint32_t>(c));
}

std::string String::toAnsiString() const
{
    // What is not ASCII narrows to SFML's replacement, a zero byte.
    std::string out;
    out.reserve(m_string.size());
    for (const char32_t c : m_string)
        out += c < 0x80 ? static_cast<char>(c) : '\0';
    return out;
}

std::wstring String::toWideString() const
{
    // Only code points a wchar_t can hold, as sf::String::toWideString keeps them.
    std::wstring out;
    out.reserve(m_string.size());
    for (const char32_t c : m_string)
        if (static_cast<std::uint64_t>(c) <= static_cast<std::uint64_t>(WCHAR_MAX))
            out += static_cast<wchar_t>(c);
    return out;
}

std::string String::toUtf8String() const
{
    std::string out;
    out.reserve(m_string.size());
    for (const char32_t c : m_string)
        appendUtf8(out, static_cast<std::uint32_t>(c));
    return out;
}

} // namespace gfx
