// How an object is drawn: only the transform is ours to choose; the blending is always SFML's BlendAlpha
// and the texture the object's own.
#pragma once

#include "gfx/web/Transform.hpp"

namespace gfx
{

class RenderStates
{
  public:
    RenderStates() = default;
    RenderStates(const Transform& theTransform) : transform(theTransform) {}

    static const RenderStates Default;

    Transform transform;
};

inline const RenderStates RenderStates::Default;

} // namespace gfx
