// Window over emscripten's html5 API: the canvas "#screen", its WebGL 1 context, and the page's events
// turned into SFML's.
#include "gfx/web/Window.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>

namespace gfx
{
namespace
{
// Browser callbacks turn DOM input into Event values and push them to the Window passed as user
// data; pollEvent then hands them out from the front of m_events, one per call. create sizes the
// canvas, obtains the WebGL context once and registers the callbacks. close removes the callbacks
// but keeps the context for a later create, and the destructor destroys it. Once the window is
// open, size changes are found in watchSize, which compares the canvas with m_size.
const char* const canvas = "#screen";

// The show's keys by the character the layout gives, as SFML reads X11's key symbols; a letter of another
// script falls back to the key's place, so F still works on a Cyrillic layout.
Keyboard::Key toKey(const EmscriptenKeyboardEvent& event)
{
    if (std::strcmp(event.key, "Escape") == 0)
        return Keyboard::Escape;
    if (std::strlen(event.key) == 1)
        return event.key[0] == 'f' || event.key[0] == 'F' ? Keyboard::F : Keyboard::Unknown;
    return std::strcmp(event.code, "KeyF") == 0 ? Keyboard::F : Keyboard::Unknown;
}

// What the page's own default would do with a key (scroll the page, find in it as one types) that the show
// keeps from it: a character, a move or an edit; the browser keeps its shortcuts, Tab and the function keys.
bool keptFromThePage(const EmscriptenKeyboardEvent& event)
{
    static constexpr const char* moves[] = {"Escape",     "Enter",   "Backspace", "Insert",   "Delete",
                                            "Home",       "End",     "PageUp",    "PageDown", "ArrowLeft",
                                            "ArrowRight", "ArrowUp", "ArrowDown", "Pause",    "ContextMenu"};
    if (std::strlen(event.key) == 1 || std::strncmp(event.code, "Key", 3) == 0 ||
        std::strncmp(event.code, "Digit", 5) == 0)
        return true;
    for (const char* move : moves)
        if (std::strcmp(event.key, move) == 0)
            return true;
    return false;
}

EM_BOOL onKey(int eventType, const EmscriptenKeyboardEvent* keyEvent, void* userData)
{
    Window& window = *static_cast<Window*>(userData);
    // A key pressed with Ctrl, Alt or Meta is the browser's shortcut (Ctrl+F finds in the page), not the show's.
    const bool shortcut = keyEvent->ctrlKey || keyEvent->altKey || keyEvent->metaKey;
    if (shortcut && eventType == EMSCRIPTEN_EVENT_KEYDOWN)
        return EM_FALSE;
    Event event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    event.type = eventType == EMSCRIPTEN_EVENT_KEYDOWN ? Event::KeyPressed : Event::KeyReleased;
    event.key.code = toKey(*keyEvent);
    event.key.alt = keyEvent->altKey;
    event.key.control = keyEvent->ctrlKey;
    event.key.shift = keyEvent->shiftKey;
    event.key.system = keyEvent->metaKey;
    window.push(event);
    window.keyEventQueued();
    return !shortcut && keptFromThePage(*keyEvent);
}

EM_BOOL onFocus(int eventType, const EmscriptenFocusEvent*, void* userData)
{
    Event event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    event.type = eventType == EMSCRIPTEN_EVENT_BLUR ? Event::LostFocus : Event::GainedFocus;
    static_cast<Window*>(userData)->push(event);
    return EM_FALSE;
}

// Returning true prevents the default, which is what lets the browser restore the context later.
EM_BOOL onContextLost(int, const void*, void* userData)
{
    static_cast<Window*>(userData)->loseContext();
    return EM_TRUE;
}

EM_BOOL onContextRestored(int, const void*, void* userData)
{
    static_cast<Window*>(userData)->restoreContext();
    return EM_FALSE;
}

// The page lays the canvas out anew on a resize, a turned phone or a change of full screen: the buffer follows.
EM_BOOL onResize(int, const EmscriptenUiEvent*, void* userData)
{
    static_cast<Window*>(userData)->fitToDisplay();
    return EM_FALSE;
}

EM_BOOL onFullscreenChange(int, const EmscriptenFullscreenChangeEvent*, void* userData)
{
    static_cast<Window*>(userData)->fitToDisplay();
    return EM_FALSE;
}
} // namespace

Window::~Window()
{
    // Removes the callbacks first, so the browser no longer holds a pointer to this object when it
    // goes.
    close();
    if (m_context > 0)
    {
        // The target's GL objects go while their context is still current.
        releaseGl();
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(m_context);
    }
}

void Window::create(VideoMode mode, const String& title, bool fullscreen)
{
    close();
    if (!fullscreen)
        emscripten_set_canvas_element_size(canvas, static_cast<int>(mode.width), static_cast<int>(mode.height));

    if (m_context <= 0)
    {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.alpha = EM_FALSE;
        attributes.depth = EM_FALSE;
        attributes.stencil = EM_FALSE;
        attributes.antialias = EM_FALSE;
        attributes.preserveDrawingBuffer = EM_FALSE;
        attributes.majorVersion = 1;
        attributes.minorVersion = 0;
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
        if (context <= 0)
            return;
        m_context = static_cast<int>(context);
    }
    emscripten_webgl_make_context_current(m_context);

    int width = 0;
    int height = 0;
    emscripten_get_canvas_element_size(canvas, &width, &height);
    m_size = Vector2u(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    fitToDisplay();
    m_events.clear();
    // The show lays out for the mode it asked for; a canvas of another size says so at once.
    if (m_size != Vector2u(mode.width, mode.height))
    {
        Event event;
        std::memset(static_cast<void*>(&event), 0, sizeof(event));
        event.type = Event::Resized;
        event.size.width = m_size.x;
        event.size.height = m_size.y;
        push(event);
    }
    if (!initialize())
        return;
    setTitle(title);
    listen(true);
    m_open = true;
}

// A repeated call returns at once, so create and the destructor need not check first. Events still
// queued stay there, but pollEvent gives none out while m_open is false.
void Window::close()
{
    if (!m_open)
        return;
    listen(false);
    m_open = false;
}

void Window::listen(bool on)
{
    void* self = on ? this : nullptr;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onKey : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onKey : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onFocus : nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onFocus : nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onResize : nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE,
                                             on ? onFullscreenChange : nullptr);
    emscripten_set_webglcontextlost_callback(canvas, self, EM_TRUE, on ? onContextLost : nullptr);
    emscripten_set_webglcontextrestored_callback(canvas, self, EM_TRUE, on ? onContextRestored : nullptr);
}

void Window::loseContext()
{
    if (contextLost())
        return;
    m_lostAt = emscripten_get_now();
    loseGl();
}

void Window::restoreContext()
{
    emscripten_webgl_make_context_current(m_context);
    // Shaders that do not build again leave the drawing lost: the show gives up on it in time.
    if (!restoreGl())
        return;
    m_lostAt = -1.0;
}

// The page's style sizes the canvas's box in both modes; the drawing buffer is that box in device pixels, so the
// picture is as sharp as the screen.
void Window::fitToDisplay()
{
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    emscripten_get_element_css_size(canvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = static_cast<int>(std::lround(cssWidth * ratio));
    const int height = static_cast<int>(std::lround(cssHeight * ratio));
    // A canvas that is not displayed measures 0, and its buffer then keeps the size it had.
    if (width > 0 && height > 0)
        emscripten_set_canvas_element_size(canvas, width, height);
    watchSize();
}

void Window::watchSize()
{
    int width = 0;
    int height = 0;
    emscripten_get_canvas_element_size(canvas, &width, &height);
    const Vector2u size(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    if (size == m_size)
        return;
    // Stored before the push, so one change queues one Resized however often this is called.
    m_size = size;
    Event event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    event.type = Event::Resized;
    event.size.width = size.x;
    event.size.height = size.y;
    push(event);
}

bool Window::pollEvent(Event& event)
{
    if (!m_open)
        return false;
    // Layout changes without a resize event (a browser bar, a zoom, another screen's pixel ratio) show here.
    if (m_events.empty())
        fitToDisplay();
    if (m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

void Window::display()
{
    if (!m_open)
        return;
    finishFrame();
}

void Window::setTitle(const String& title)
{
    // The pointer from c_str is needed only during this call, so a temporary string will do.
    emscripten_set_window_title(title.toUtf8String().c_str());
}

} // namespace gfx
