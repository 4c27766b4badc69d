// The sanitized page's leak check: a page never exits, so LeakSanitizer runs when its tests ask, between frames.
#if !defined(__EMSCRIPTEN__) || !__has_feature(address_sanitizer)
#error "web/LeakCheck.cpp belongs to the web build with AddressSanitizer (VIMBRA_SANITIZE)"
#endif

#include <emscripten.h>
#include <sanitizer/lsan_interface.h>

// emscripten's html5 library allocates one event record per kind of event the first time a callback is set, and
// keeps it for the page's life in JavaScript, where LeakSanitizer cannot see it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:^register*EventCallback$\n";
}

// The desktop's sanitized runs say nothing of what was suppressed either.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" void vimbra_sanitized_expose(); // web/LeakCheck.js

namespace
{
// Once the program runs, before the page or the Worker calls it.
__attribute__((constructor)) void expose()
{
    vimbra_sanitized_expose();
}
} // namespace

// 1 when it reported leaks (on the console, as the sanitizers report everything).
extern "C" EMSCRIPTEN_KEEPALIVE int vimbra_leak_check()
{
    return __lsan_do_recoverable_leak_check();
}
