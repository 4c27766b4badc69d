// The display-mode prompt as a Win32 message box whose Yes/No/Cancel buttons are relabelled.
#if !defined(_WIN32)
#error "PromptWin32.cpp is for Windows; other desktops build their own prompt"
#endif

#include "platform/Prompt.hpp"
#include "texts/Texts.hpp"

#include <windows.h>

namespace
{
const char* const hookProperty = "MsgBoxHook";

// The box's own results: Yes, No and Cancel relabelled; Escape and the close box answer IDCANCEL.
DisplayMode fromBoxResult(int result)
{
    switch (result)
    {
    case IDYES: return DisplayMode::Fullscreen;
    case IDNO: return DisplayMode::Window;
    case IDCANCEL: return DisplayMode::Exit;
    default: return DisplayMode::Unavailable; // 0: the box could not open
    }
}

LRESULT CALLBACK relabelPromptButtons(int code, WPARAM flags, LPARAM record)
{
    // A negative code means the record is not ours to read: hand it straight on.
    if (code < 0)
        return CallNextHookEx(static_cast<HHOOK>(GetPropA(GetDesktopWindow(), hookProperty)), code, flags, record);

    char className[100];
    ZeroMemory(className, sizeof(className));

    const CWPRETSTRUCT* message = reinterpret_cast<const CWPRETSTRUCT*>(record);
    HWND parent = GetParent(message->hwnd);
    if (parent == nullptr)
        parent = GetDesktopWindow();

    GetClassNameA(message->hwnd, className, sizeof(className));
    if (lstrcmpiA(className, "#32770") == 0 && message->message == WM_INITDIALOG)
    {
        SendMessageA(GetDlgItem(message->hwnd, IDYES), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Fullscreen"));
        SendMessageA(GetDlgItem(message->hwnd, IDNO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Window"));
        SendMessageA(GetDlgItem(message->hwnd, IDCANCEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Exit"));
    }
    // CallNextHookEx ignores its handle; the box's own lookup ends on the desktop window and finds it.
    return CallNextHookEx(static_cast<HHOOK>(GetPropA(parent, hookProperty)), code, flags, record);
}
} // namespace

// A message box has no icon in its caption, and the executable's own icon resource names the program elsewhere.
void setPromptIcon(const unsigned char*, std::size_t)
{
}

// The box is modal on the program's one thread: nothing can be prepared beside it.
bool openDisplayModePrompt()
{
    return false;
}

DisplayMode askDisplayMode()
{
    HWND desktop = GetDesktopWindow();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, relabelPromptButtons, nullptr, GetCurrentThreadId());
    SetPropA(desktop, hookProperty, hook);

    const int result = MessageBoxA(desktop, texts::promptText, texts::promptCaption, MB_YESNOCANCEL | MB_SETFOREGROUND);

    if (HANDLE stored = GetPropA(desktop, hookProperty))
    {
        RemovePropA(desktop, hookProperty);
        UnhookWindowsHookEx(static_cast<HHOOK>(stored));
    }
    return fromBoxResult(result);
}
