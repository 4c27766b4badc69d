// How a failure is shown in a browser: the page puts the one line where the canvas was.
#if !defined(__EMSCRIPTEN__)
#error "ReportWeb.cpp is for the browser; desktops show failures their own way"
#endif

#include <emscripten.h>

// clang-format off
EM_JS(void, vimbraShowFailure, (const char* message), {
    if (Module['showFailure'])
        Module['showFailure'](UTF8ToString(message));
});
// clang-format on

namespace platform
{
void showFailure(const char*, const char* message)
{
    vimbraShowFailure(message);
}
} // namespace platform
