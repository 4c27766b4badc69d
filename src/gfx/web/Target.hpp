// Something to draw on, as SFML's sf::RenderTarget: views, clearing, and texts and rectangles gathered into
// few WebGL draw calls.
#pragma once

#include "gfx/web/Batch.hpp"
#include "gfx/web/Color.hpp"
#include "gfx/web/Rect.hpp"
#include "gfx/web/Rectangle.hpp"
#include "gfx/web/RenderStates.hpp"
#include "gfx/web/Text.hpp"
#include "gfx/web/Texture.hpp"
#include "gfx/web/Vector2.hpp"
#include "gfx/web/View.hpp"

#include <string>
#include <vector>

namespace gfx
{

class Target
{
  public:
    virtual ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Takes effect before the next thing drawn, or at the latest when the frame is shown: the page shows the
    // canvas as soon as the frame's callback returns, so clearing at once after display() would show black.
    void clear(const Color& color = Color(0, 0, 0, 255));

    void setView(const View& view);
    const View& getView() const { return m_view; }
    const View& getDefaultView() const { return m_defaultView; }
    // The view's viewport in pixels of this target, rounded as SFML rounds it.
    IntRect getViewport(const View& view) const { return viewportInPixels(view, getSize()); }
    // The point of the view's world under a pixel of this target, as SFML's.
    Vector2f mapPixelToCoords(const Vector2i& point, const View& view) const
    {
        return gfx::mapPixelToCoords(point, view, getSize());
    }

    void draw(const Text& text, const RenderStates& states = RenderStates::Default);
    void draw(const Rectangle& rectangle, const RenderStates& states = RenderStates::Default);

    virtual Vector2u getSize() const = 0;

    // Why the shaders did not compile or link, in the one line also written on stderr; empty when they did.
    const std::string& glFailure() const { return m_glFailure; }

  protected:
    Target();

    // The GL objects, once the context is current, and the default view for the target's size. False when the
    // shaders do not compile or link: glFailure() says why.
    bool initialize();
    // The context went with everything on the GPU: nothing is drawn until it is back.
    void loseGl();
    // A restored context: programs, buffers and textures made anew, textures from the pixels kept here. False
    // as initialize() is.
    bool restoreGl();
    // Everything asked for so far onto the drawing buffer, the pending clear first.
    void finishFrame();
    void releaseGl();

  private:
    bool makeGlObjects();
    void flush();
    void applyPendingClear();
    void upload(const Texture& texture);

    // The fonts drawn with, whose unused pages each frame's end drops; each outlives the frames drawn with it (the
    // show keeps one font for its run).
    std::vector<const Font*> m_fonts;
    View m_defaultView;
    View m_view;
    Batch m_batch;
    // For rectangles drawn before any text: white, like the corner of every glyph page.
    Texture m_white{2, 2, 0xFFFFFFFFu};
    Color m_clearColor;
    bool m_clearPending = false;
    bool m_glReady = false;
    unsigned int m_program = 0;
    unsigned int m_buffer = 0;
    int m_viewLocation = -1;
    int m_texelScaleLocation = -1;
    std::string m_glFailure;
};

} // namespace gfx
