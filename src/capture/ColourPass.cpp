// BT.709 in the TV range, rounded to nearest, chroma sited as H.264 expects by default: on the left sample of each
// pair horizontally ([1 2 1] / 4 over its neighbours), between the two rows vertically.
#include "capture/ColourPass.hpp"

extern "C"
{
#include <libavutil/frame.h>
}

#include <SFML/OpenGL.hpp>

namespace
{
// The target's rows are read back first to last, so row 0 is the picture's top row; the source texture is a render
// texture's, whose first row is the picture's bottom one. Each plane has a shader of its own: a branch per fragment
// costs a software renderer both sides.
constexpr const char* common = R"(
#version 130
uniform sampler2D source;
uniform ivec2 size;

const vec3 toY = vec3(0.2126, 0.7152, 0.0722) * 219.0;
const vec3 toU = vec3(-0.2126 / 1.8556, -0.7152 / 1.8556, 0.5) * 224.0;
const vec3 toV = vec3(0.5, -0.7152 / 1.5748, -0.0722 / 1.5748) * 224.0;

vec3 pixel(int x, int y)
{
    return texelFetch(source, ivec2(clamp(x, 0, size.x - 1), size.y - 1 - y), 0).rgb;
}
)";

constexpr const char* lumaMain = R"(
void main()
{
    int x = int(gl_FragCoord.x) * 4;
    int y = int(gl_FragCoord.y);
    vec4 luma = vec4(dot(pixel(x, y), toY), dot(pixel(x + 1, y), toY), dot(pixel(x + 2, y), toY),
                     dot(pixel(x + 3, y), toY));
    gl_FragColor = floor(luma + 16.5) / 255.0;
}
)";

// Two chroma samples, at x and x + 2: five columns of two rows, the middle one shared.
constexpr const char* chromaMain = R"(
vec3 column(int x, int y)
{
    return pixel(x, y) + pixel(x, y + 1);
}

vec2 chroma(vec3 left, vec3 middle, vec3 right)
{
    vec3 rgb = (left + 2.0 * middle + right) * 0.125;
    return vec2(dot(rgb, toU), dot(rgb, toV));
}

void main()
{
    int x = int(gl_FragCoord.x) * 4;
    int y = (int(gl_FragCoord.y) - size.y) * 2;
    vec3 a = column(x - 1, y);
    vec3 b = column(x, y);
    vec3 c = column(x + 1, y);
    vec3 d = column(x + 2, y);
    vec3 e = column(x + 3, y);
    gl_FragColor = floor(vec4(chroma(a, b, c), chroma(c, d, e)) + 128.5) / 255.0;
}
)";

// RGBA texels across a row of `bytes` one-byte samples.
unsigned texelsFor(unsigned bytes)
{
    return (bytes + 3) / 4;
}
} // namespace

bool capture::ColourPass::create(unsigned width, unsigned height, std::string& error)
{
    m_width = width;
    m_height = height;
    const unsigned columns = texelsFor(width);
    const unsigned rows = height + height / 2;
    if (!sf::Shader::isAvailable() || !m_luma.loadFromMemory(std::string(common) + lumaMain, sf::Shader::Fragment) ||
        !m_chroma.loadFromMemory(std::string(common) + chromaMain, sf::Shader::Fragment))
    {
        error = "cannot convert colours with this OpenGL: it runs no GLSL 1.30 shaders";
        return false;
    }
    if (!m_planes.create(columns, rows))
    {
        error = "cannot make a " + std::to_string(columns) + "x" + std::to_string(rows) + " picture with this OpenGL";
        return false;
    }
    const sf::Glsl::Ivec2 size(static_cast<int>(width), static_cast<int>(height));
    m_luma.setUniform("size", size);
    m_chroma.setUniform("size", size);
    // A view whose y counts the target's rows as OpenGL stores them: luma in rows [0, height), chroma above.
    const float w = static_cast<float>(columns);
    const float h = static_cast<float>(height);
    m_planes.setView(sf::View(sf::FloatRect(0.f, static_cast<float>(rows), w, -static_cast<float>(rows))));
    m_lumaQuad = sf::VertexArray(sf::TriangleStrip, 4);
    m_chromaQuad = sf::VertexArray(sf::TriangleStrip, 4);
    const float tops[] = {0.f, h};
    const float bottoms[] = {h, static_cast<float>(rows)};
    sf::VertexArray* quads[] = {&m_lumaQuad, &m_chromaQuad};
    for (int i = 0; i < 2; ++i)
    {
        sf::VertexArray& quad = *quads[i];
        quad[0].position = sf::Vector2f(0.f, tops[i]);
        quad[1].position = sf::Vector2f(w, tops[i]);
        quad[2].position = sf::Vector2f(0.f, bottoms[i]);
        quad[3].position = sf::Vector2f(w, bottoms[i]);
    }
    return true;
}

void capture::ColourPass::convert(const sf::Texture& source)
{
    m_luma.setUniform("source", source);
    m_chroma.setUniform("source", source);
    // The four bytes of a texel are four samples, not a colour to blend.
    m_planes.draw(m_lumaQuad, sf::RenderStates(sf::BlendNone, sf::Transform::Identity, nullptr, &m_luma));
    m_planes.draw(m_chromaQuad, sf::RenderStates(sf::BlendNone, sf::Transform::Identity, nullptr, &m_chroma));
    m_planes.display();
}

void capture::ColourPass::readBack(AVFrame& picture)
{
    m_planes.setActive(true);
    const int columns = static_cast<int>(texelsFor(m_width));
    const int rows = static_cast<int>(m_height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, picture.linesize[0] / 4);
    glReadPixels(0, 0, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, picture.data[0]);
    glPixelStorei(GL_PACK_ROW_LENGTH, picture.linesize[1] / 4);
    glReadPixels(0, rows, columns, rows / 2, GL_RGBA, GL_UNSIGNED_BYTE, picture.data[1]);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}
