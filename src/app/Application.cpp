// Window, letterbox, events and presentation of the intro's shell.
#include "app/Application.hpp"

#include "app/Stage.hpp"
#include "media/Assets.hpp"
#include "platform/PageOpener.hpp"
#include "texts/Texts.hpp"

#include <cstring>

Application::Application()
{
    std::memset(static_cast<void*>(&m_event), 0, sizeof(m_event));
    m_state = StartJingle;
}

void Application::setTitle(sf::String title)
{
    m_title = title;
}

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

    sf::VideoMode mode(stage::width, stage::height, 32);
    sf::Uint32 style = sf::Style::Default;
    if (fullscreen)
    {
        const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
        mode = sf::VideoMode(desktop.width, desktop.height, desktop.bitsPerPixel);
        style = sf::Style::Fullscreen;
    }
    m_window.create(mode, m_title, style, sf::ContextSettings());
    m_view = letterboxView(m_view, static_cast<int>(mode.width), static_cast<int>(mode.height));

    {
        const media::Blob& icon = media::assets().icon;
        sf::Image image;
        // An empty picture would be handed to the window system as an icon of no size.
        if (image.loadFromMemory(icon.data, icon.size))
            m_window.setIcon(image.getSize().x, image.getSize().y, image.getPixelsPtr());
    }

    m_window.setFramerateLimit(stage::frameRate);
    m_window.clear(sf::Color::Black);
    m_window.setView(m_view);
    m_window.display();
}

bool Application::isRunning()
{
    return m_state != Stopped && m_window.isOpen();
}

namespace
{
bool isKeyEvent(const sf::Event& event, sf::Event::EventType type, sf::Keyboard::Key key)
{
    return event.type == type && event.key.code == key;
}
} // namespace

void Application::handleEvents()
{
    while (m_window.pollEvent(m_event))
    {
        if (m_event.type == sf::Event::Closed)
            m_window.close();

        // Only this window's own key events count: a key held in another application must not act here.
        if (isKeyEvent(m_event, sf::Event::KeyPressed, sf::Keyboard::Escape))
            m_window.close();

        if (isKeyEvent(m_event, sf::Event::KeyPressed, sf::Keyboard::F) && !m_pageKeyDown)
        {
            m_pageKeyDown = true;
            if (m_fullscreen)
                m_window.close();
            openPage(texts::eventUrl);
        }
        if (isKeyEvent(m_event, sf::Event::KeyReleased, sf::Keyboard::F) || m_event.type == sf::Event::LostFocus)
            m_pageKeyDown = false;

        if (m_event.type == sf::Event::Resized)
            m_view = letterboxView(m_view, static_cast<int>(m_event.size.width), static_cast<int>(m_event.size.height));
    }
}

void Application::present()
{
    m_window.display();
    m_window.clear(m_background);
    m_window.setView(m_view);
}

sf::View Application::letterboxView(sf::View view, int windowWidth, int windowHeight)
{
    // A minimised or collapsed window has no ratio; keep the picture as it was.
    if (windowWidth <= 0 || windowHeight <= 0)
        return view;

    const float windowRatio = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    const float viewRatio = view.getSize().x / view.getSize().y;
    sf::FloatRect viewport(0.f, 0.f, 1.f, 1.f);
    if (viewRatio > windowRatio)
    {
        const float s = windowRatio / viewRatio;
        viewport.top = (1.f - s) * 0.5f;
        viewport.height = s;
    }
    else
    {
        const float s = viewRatio / windowRatio;
        viewport.left = (1.f - s) * 0.5f;
        viewport.width = s;
    }
    view.setViewport(viewport);
    return view;
}
