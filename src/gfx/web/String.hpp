// Text as UTF-32 code points, made from narrow or wide characters the way SFML's sf::String makes it with the
// classic locale, the one the show runs in. No std::locale here: making one links all of libc++'s facets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx
{

class String
{
  public:
    String() = default;
    String(char ansiChar);
    String(wchar_t wideChar);
    String(char32_t utf32Char);
    String(const char* ansiString);
    String(const std::string& ansiString);
    String(const wchar_t* wideString);
    String(const std::wstring& wideString);

    std::string toAnsiString() const;
    std::wstring toWideString() const;
    // The title bar and the page want UTF-8.
    std::string toUtf8String() const;

    std::size_t getSize() const { return m_string.size(); }
    bool isEmpty() const { return m_string.empty(); }
    std::uint32_t operator[](std::size_t index) const { return m_string[index]; }

    friend bool operator==(const String& left, const String& right) { return left.m_string == right.m_string; }
    friend bool operator!=(const String& left, const String& right) { return left.m_string != right.m_string; }

  private:
    std::u32string m_string;
};

} // namespace gfx
