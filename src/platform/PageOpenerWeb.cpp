// Opens the event page in a new tab of the visitor's browser.
#if !defined(__EMSCRIPTEN__)
#error "PageOpenerWeb.cpp is for the browser; desktops build their own opener"
#endif

#include "platform/PageOpener.hpp"

#include "contract/Contract.hpp"

void openPage(const char* url)
{
    vimbra_open_page(url);
}
