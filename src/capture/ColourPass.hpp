// The frame's colours converted for the encoder on the GPU: BT.709 TV-range 4:2:0 planes, read back as they are.
#pragma once

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Graphics/VertexArray.hpp>

#include <string>

struct AVFrame;

namespace capture
{

// A shader pass over the rendered frame draws the luma plane (four samples to an RGBA texel) above the interleaved
// chroma plane (U, V, U, V), so that reading the target back gives NV12 and moves 1.5 bytes a pixel, not 4.
class ColourPass
{
  public:
    bool create(unsigned width, unsigned height, std::string& error);
    // Converts the frame drawn in `source`, a texture of the size given to create().
    void convert(const sf::Texture& source);
    // Reads the planes of the last conversion into an NV12 picture of that size.
    void readBack(AVFrame& picture);

  private:
    unsigned m_width = 0;
    unsigned m_height = 0;
    sf::RenderTexture m_planes;
    sf::Shader m_luma;
    sf::Shader m_chroma;
    sf::VertexArray m_lumaQuad;
    sf::VertexArray m_chromaQuad;
};

} // namespace capture
