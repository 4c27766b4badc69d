// A Windows test program for the platform files, run under Wine: one mode per check, findings on stdout.
#if !defined(_WIN32)
#error "WineDriver.cpp is a Windows program; it is cross-compiled with MinGW"
#endif

#include "media/Assets.hpp"
#include "platform/Entry.hpp"
#include "platform/Memory.hpp"
#include "platform/PageOpener.hpp"
#include "platform/Prompt.hpp"
#include "platform/Report.hpp"
#include "texts/Texts.hpp"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The static text of a standard message box.
constexpr int messageTextId = 0xFFFF;

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

BOOL CALLBACK pickOwnDialog(HWND window, LPARAM found)
{
    char className[16] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    GetClassNameA(window, className, sizeof(className));
    // Visible means its WM_INITDIALOG has run: the labels a person sees are in place.
    if (process != GetCurrentProcessId() || lstrcmpiA(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

struct Probe
{
    std::vector<int> buttonIds;
};

// Waits for this process's message box and writes what it shows: caption, text and the labels of the buttons.
DWORD WINAPI readBox(void* parameter)
{
    const Probe* probe = static_cast<const Probe*>(parameter);
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        HWND box = nullptr;
        EnumWindows(pickOwnDialog, reinterpret_cast<LPARAM>(&box));
        if (box == nullptr)
        {
            Sleep(20);
            continue;
        }
        char caption[128] = {};
        char text[512] = {};
        GetWindowTextA(box, caption, sizeof(caption));
        GetDlgItemTextA(box, messageTextId, text, sizeof(text));
        std::printf("box %s|%s", caption, text);
        for (int id : probe->buttonIds)
        {
            char label[64] = {};
            GetDlgItemTextA(box, id, label, sizeof(label));
            std::printf("|%d=%s", id, label);
        }
        say("\n");
        return 0;
    }
    say("box none\n");
    return 1;
}

// Runs `show` (which blocks on a modal box) while a second thread reads the box.
template <typename Show> auto withProbe(std::vector<int> buttonIds, Show show)
{
    Probe probe{std::move(buttonIds)};
    HANDLE thread = CreateThread(nullptr, 0, readBox, &probe, 0, nullptr);
    const auto result = show();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return result;
}

const char* modeName(DisplayMode mode)
{
    switch (mode)
    {
    case DisplayMode::Fullscreen: return "fullscreen";
    case DisplayMode::Window: return "window";
    case DisplayMode::Exit: return "exit";
    default: return "unavailable";
    }
}

// The prompt as the intro shows it, then a stock box in the same thread to prove the hook has gone.
int runPrompt()
{
    const std::vector<int> buttons = {IDYES, IDNO, IDCANCEL};
    say("result %s\n", modeName(withProbe(buttons, askDisplayMode)));
    say("property %s\n", GetPropA(GetDesktopWindow(), "MsgBoxHook") != nullptr ? "present" : "gone");
    const int second = withProbe(
        buttons,
        [] { return MessageBoxA(GetDesktopWindow(), "Stock?", "Stock box", MB_YESNOCANCEL | MB_SETFOREGROUND); });
    say("second %d\n", second);
    return 0;
}

int runFailure(const char* message)
{
    platform::setProgramName("vimbra-invitation");
    withProbe({IDOK},
              [message]
              {
                  platform::reportFailure("%s", message);
                  return 0;
              });
    say("dismissed\n");
    return 1;
}

int runOpen()
{
    openPage(texts::eventUrl);
    say("asked\n");
    return 0;
}

// Compares one embedded asset with the file the build embedded.
void compareAsset(const char* name, const media::Blob& blob, const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        say("asset %s %zu unreadable\n", name, blob.size);
        return;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    const bool equal = bytes.size() == blob.size && std::memcmp(bytes.data(), blob.data, blob.size) == 0;
    say("asset %s %zu %s\n", name, blob.size, equal ? "equal" : "differs");
}

int runAssets(char** paths)
{
    const media::Pack& pack = media::embedded();
    compareAsset("font", pack.font, paths[0]);
    compareAsset("jingle", pack.jingle, paths[1]);
    compareAsset("soundtrack", pack.soundtrack, paths[2]);
    compareAsset("icon", pack.icon, paths[3]);
    return 0;
}
} // namespace

// Usage: prompt | failure <message> | open | assets <font> <jingle> <soundtrack> <icon>
int programMain(int argc, char** argv)
{
    tuneMemoryAllocator();
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "prompt") == 0)
        return runPrompt();
    if (std::strcmp(mode, "failure") == 0 && argc == 3)
        return runFailure(argv[2]);
    if (std::strcmp(mode, "open") == 0)
        return runOpen();
    if (std::strcmp(mode, "assets") == 0 && argc == 6)
        return runAssets(argv + 2);
    say("usage: prompt | failure <message> | open | assets <font> <jingle> <soundtrack> <icon>\n");
    return 2;
}
