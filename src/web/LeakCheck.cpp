// The sanitized page's leak check: a page never exits, so LeakSanitizer runs when its tests ask, between frames.
#if !defined(__EMSCRIPTEN__) || !__has_feature(address_sanitizer)
#error "web/LeakCheck.cpp belongs to the web build with AddressSanitizer (VIMBRA_SANITIZE)"
#endif

#include <emscripten.h>
#include <sanitizer/lsan_interface.h>

// 1 when it reported leaks (on the console, as the sanitizers report everything).
extern "C" EMSCRIPTEN_KEEPALIVE int vimbra_leak_check()
{
    return __lsan_do_recoverable_leak_check();
}
