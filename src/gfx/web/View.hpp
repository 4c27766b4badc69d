// A 2-D camera: what part of the world shows and where in the target, with SFML's sf::View maths.
#pragma once

#include "gfx/web/Rect.hpp"
#include "gfx/web/Transform.hpp"
#include "gfx/web/Vector2.hpp"

namespace gfx
{

class View
{
  public:
    View();
    explicit View(const FloatRect& rectangle);

    void setCenter(float x, float y);
    void setCenter(const Vector2f& center) { setCenter(center.x, center.y); }
    void setSize(float width, float height);
    void setSize(const Vector2f& size) { setSize(size.x, size.y); }
    void setViewport(const FloatRect& viewport) { m_viewport = viewport; }
    void reset(const FloatRect& rectangle);

    const Vector2f& getCenter() const { return m_center; }
    const Vector2f& getSize() const { return m_size; }
    const FloatRect& getViewport() const { return m_viewport; }

    // World to clip space, as sf::View::getTransform (no rotation: the show never turns its view).
    Transform getTransform() const;
    Transform getInverseTransform() const { return getTransform().getInverse(); }

  private:
    Vector2f m_center;
    Vector2f m_size;
    FloatRect m_viewport;
};

// The view's viewport in pixels of a target of `targetSize`, rounded as SFML rounds it.
IntRect viewportInPixels(const View& view, const Vector2u& targetSize);

// The point of the view's world under a pixel of a target of `targetSize`, as
// sf::RenderTarget::mapPixelToCoords(point, view).
Vector2f mapPixelToCoords(const Vector2i& point, const View& view, const Vector2u& targetSize);

} // namespace gfx
