// Window, letterbox, events and presentation of the intro's shell.
#include "app/Application.hpp"

#include "app/Stage.hpp"
#include "media/Assets.hpp"
#include "platform/PageOpener.hpp"
#include "texts/Texts.hpp"

#include <cstring>

Application::Application()
{
    // Polling fills only the part of the event that matches its type, so the rest starts from
    // zero.
    std::memset(static_cast<void*>(&m_event), 0, sizeof(m_event));
    m_state = StartJingle;
}

// Call before start(): the title is only stored here, and createWindow() reads it.
void Application::setTitle(gfx::String title)
{
    m_title = title;
}

// The mode is remembered because handleEvents() treats the page key differently in full screen.
void Application::start(const bool& fullscreen)
{
    m_fullscreen = fullscreen;
    createWindow(fullscreen);
    loadSoundtrack();
}

void Application::createWindow(const bool& fullscreen)
{
    m_view.setSize(static_cast<float>(stage::width), static_cast<float>(stage::height));
    m_view.setCenter(m_view.getSize() / 2.f);

    gfx::VideoMode mode(stage::width, stage::height, 32);
#if defined(VIMBRA_WEB_GFX)
    // The page's canvas: the page's style sizes it for the window or the browser's full screen, and the page's
    // own icon stands for the window's.
    if (fullscreen)
        mode = gfx::VideoMode::getDesktopMode();
    m_window.create(mode, m_title, fullscreen);
    m_view = letterboxView(m_view, static_cast<int>(mode.width), static_cast<int>(mode.height));
#else
    gfx::Uint32 style = gfx::Style::Default;
    if (fullscreen)
    {
        const gfx::VideoMode desktop = gfx::VideoMode::getDesktopMode();
        mode = gfx::VideoMode(desktop.width, desktop.height, desktop.bitsPerPixel);
        style = gfx::Style::Fullscreen;
    }
    m_window.create(mode, m_title, style, gfx::ContextSettings());
    m_view = letterboxView(m_view, static_cast<int>(mode.width), static_cast<int>(mode.height));

    {
        const media::Blob& icon = media::assets().icon;
        gfx::Image image;
        // An empty picture would be handed to the window system as an icon of no size.
        if (image.loadFromMemory(icon.data, icon.size))
            m_window.setIcon(image.getSize().x, image.getSize().y, image.getPixelsPtr());
    }
#endif

    m_window.setFramerateLimit(stage::frameRate);
    m_window.clear(gfx::Color::Black);
    m_window.setView(m_view);
    m_window.display();
}

// Before start() this is false despite the initial state, as no window is open yet.
bool Application::isRunning()
{
    return m_state != Stopped && m_window.isOpen();
}

namespace
{
// The type is tested first because the key data is valid only in key events.
bool isKeyEvent(const gfx::Event& event, gfx::Event::EventType type, gfx::Keyboard::Key key)
{
    return event.type == type && event.key.code == key;
}
} // namespace

void Application::handleEvents()
{
    while (m_window.pollEvent(m_event))
    {
        if (m_event.type == gfx::Event::Closed)
            m_window.close();

        // Only this window's own key events count: a key held in another application must not act here.
        if (isKeyEvent(m_event, gfx::Event::KeyPressed, gfx::Keyboard::Escape))
            m_window.close();

        // A held key repeats its press event; the flag lets one press open one page.
        if (isKeyEvent(m_event, gfx::Event::KeyPressed, gfx::Keyboard::F) && !m_pageKeyDown)
        {
            m_pageKeyDown = true;
            // Closing the full-screen window ends the run through isRunning(), while a windowed
            // intro carries on.
            if (m_fullscreen)
                m_window.close();
            openPage(texts::eventUrl);
        }
        // After focus is lost the release may go to another window, which would leave the flag set
        // and later presses ignored.
        if (isKeyEvent(m_event, gfx::Event::KeyReleased, gfx::Keyboard::F) || m_event.type == gfx::Event::LostFocus)
            m_pageKeyDown = false;

        if (m_event.type == gfx::Event::Resized)
            m_view = letterboxView(m_view, static_cast<int>(m_event.size.width), static_cast<int>(m_event.size.height));
    }
}

void Application::present()
{
    present(m_window, [this] { m_window.display(); });
}

void Application::present(gfx::Target& target, const std::function<void()>& show)
{
    show();
    target.clear(m_background);
    target.setView(m_view);
}

gfx::View Application::letterboxView(gfx::View view, int windowWidth, int windowHeight)
{
    // A minimised or collapsed window has no ratio; keep the picture as it was.
    if (windowWidth <= 0 || windowHeight <= 0)
        return view;

    const float windowRatio = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    const float viewRatio = view.getSize().x / view.getSize().y;
    gfx::FloatRect viewport(0.f, 0.f, 1.f, 1.f);
    if (viewRatio > windowRatio)
    {
        // The view is wider than the window: bars go above and below. A 16:9 view in an 800x600
        // window gives s = 0.75 and top = 0.125.
        const float s = windowRatio / viewRatio;
        viewport.top = (1.f - s) * 0.5f;
        viewport.height = s;
    }
    else
    {
        // The window is wider, or the ratios match: bars go at the sides, and equal ratios give s
        // = 1 and no bars.
        const float s = viewRatio / windowRatio;
        viewport.left = (1.f - s) * 0.5f;
        viewport.width = s;
    }
    view.setViewport(viewport);
    return view;
}
