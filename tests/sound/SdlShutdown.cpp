// Ends SDL, and the D-Bus library it loaded, when the test program ends.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{
// On Linux SDL's audio start-up connects to D-Bus (for a real-time priority through RealtimeKit), and libdbus
// keeps allocations of its own until dbus_shutdown(). SDL 2.26 never calls it (a library must not end D-Bus
// for the whole program) and the player only quits SDL's audio, so LeakSanitizer reported libdbus's start-up
// memory at the tests' exit on a desktop with a bus. The player ships for Windows, where there is no D-Bus: this
// program, the one place the player meets libdbus, ends SDL and then D-Bus, holding libdbus loaded so its globals
// survive SDL's unloading of it.
class SdlShutdown : public testing::Environment
{
  public:
    void SetUp() override { m_dbus = dlopen("libdbus-1.so.3", RTLD_NOW); }

    void TearDown() override
    {
        if (m_dbus == nullptr)
            return;
        SDL_Quit();
        if (auto shutdown = reinterpret_cast<void (*)()>(dlsym(m_dbus, "dbus_shutdown")))
            shutdown();
        dlclose(m_dbus);
    }

  private:
    void* m_dbus = nullptr;
};

[[maybe_unused]] testing::Environment* const shutdown = testing::AddGlobalTestEnvironment(new SdlShutdown);
} // namespace
