// Opens the event page in a new tab of the visitor's browser.
#if !defined(__EMSCRIPTEN__)
#error "PageOpenerWeb.cpp is for the browser; desktops build their own opener"
#endif

#include "platform/PageOpener.hpp"

#include <emscripten.h>

// clang-format off
// noopener keeps the event page from reaching back into ours.
EM_JS(void, vimbraOpenPage, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});
// clang-format on

void openPage(const char* url)
{
    vimbraOpenPage(url);
}
