// The frame's colours converted for the encoder on the CPU: the same planes as the GPU pass, from RGBA read back.
#pragma once

#include <cstdint>

struct AVFrame;

namespace capture
{

// RGBA rows, bottom-up as OpenGL reads them (`stride` bytes apart, the first row the picture's last), into an NV12
// picture of the same size: BT.709 in the TV range, rounded to nearest, chroma sited as H.264 expects.
void rgbaToNv12(const std::uint8_t* rgba, int stride, int width, int height, AVFrame& picture);

} // namespace capture
