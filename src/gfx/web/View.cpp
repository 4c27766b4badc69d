// View: sf::View's projection with its rotation at zero, the same float operations in the same order.
#include "gfx/web/View.hpp"

namespace gfx
{

View::View() : m_viewport(0.f, 0.f, 1.f, 1.f)
{
    reset(FloatRect(0.f, 0.f, 1000.f, 1000.f));
}

View::View(const FloatRect& rectangle) : m_viewport(0.f, 0.f, 1.f, 1.f)
{
    reset(rectangle);
}

void View::setCenter(float x, float y)
{
    m_center.x = x;
    m_center.y = y;
}

void View::setSize(float width, float height)
{
    m_size.x = width;
    m_size.y = height;
}

void View::reset(const FloatRect& rectangle)
{
    m_center.x = rectangle.left + rectangle.width / 2.f;
    m_center.y = rectangle.top + rectangle.height / 2.f;
    m_size.x = rectangle.width;
    m_size.y = rectangle.height;
}

Transform View::getTransform() const
{
    // SFML's general form with cosine 1 and sine 0; the products by 1 and 0 are kept where they change
    // nothing but signs of zero, so the results stay those of SFML.
    const float cosine = 1.f;
    const float sine = 0.f;
    const float tx = -m_center.x * cosine - m_center.y * sine + m_center.x;
    const float ty = m_center.x * sine - m_center.y * cosine + m_center.y;

    const float a = 2.f / m_size.x;
    const float b = -2.f / m_size.y;
    const float c = -a * m_center.x;
    const float d = -b * m_center.y;

    return Transform(a * cosine, a * sine, a * tx + c, -b * sine, b * cosine, b * ty + d, 0.f, 0.f, 1.f);
}

IntRect viewportInPixels(const View& view, const Vector2u& targetSize)
{
    const float width = static_cast<float>(targetSize.x);
    const float height = static_cast<float>(targetSize.y);
    const FloatRect& viewport = view.getViewport();
    return IntRect(static_cast<int>(0.5f + width * viewport.left), static_cast<int>(0.5f + height * viewport.top),
                   static_cast<int>(0.5f + width * viewport.width), static_cast<int>(0.5f + height * viewport.height));
}

Vector2f mapPixelToCoords(const Vector2i& point, const View& view, const Vector2u& targetSize)
{
    // The viewport's pixels to clip space, then back through the view.
    const IntRect pixels = viewportInPixels(view, targetSize);
    const FloatRect viewport(static_cast<float>(pixels.left), static_cast<float>(pixels.top),
                             static_cast<float>(pixels.width), static_cast<float>(pixels.height));
    const float x = -1.f + 2.f * (static_cast<float>(point.x) - viewport.left) / viewport.width;
    const float y = 1.f - 2.f * (static_cast<float>(point.y) - viewport.top) / viewport.height;
    return view.getInverseTransform().transformPoint(x, y);
}

} // namespace gfx
