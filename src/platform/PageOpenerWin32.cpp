// Opens the event page in the default browser through the shell's URL handler.
#if !defined(_WIN32)
#error "PageOpenerWin32.cpp is for Windows; other desktops build their own opener"
#endif

#include "platform/PageOpener.hpp"

#include <windows.h>

#include <shellapi.h>

void openPage(const char* url)
{
    wchar_t wide[2048];
    if (MultiByteToWideChar(CP_UTF8, 0, url, -1, wide, 2048) == 0)
        return;
    ShellExecuteW(nullptr, L"open", wide, nullptr, nullptr, SW_SHOWNORMAL);
}
