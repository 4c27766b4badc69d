// Target over WebGL 1: one shader for glyphs and rectangles, one vertex buffer streamed per draw call,
// SFML's BlendAlpha, its viewport rounding and its view matrix.
#include "gfx/web/Target.hpp"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace gfx
{
namespace
{
// Gathers texts and rectangles in a batch and sends them to WebGL as triangles, one draw call per
// flush. The draw methods append; a flush comes when a text needs another glyph page, the view is
// set, a clear is asked for or the frame ends. It applies a pending clear, uploads changed texture
// rows, sets viewport and uniforms and streams the vertices. initialize must have run with the
// context current, as flush otherwise drops what was gathered.
constexpr GLuint positionAttribute = 0;
constexpr GLuint texCoordAttribute = 1;
constexpr GLuint colorAttribute = 2;

// Texture coordinates arrive in pixels and are scaled to the page's size here, so a page that grows keeps
// the coordinates of the glyphs already laid out.
const char* const vertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
attribute vec4 color;
uniform mat4 view;
uniform vec2 texelScale;
varying vec2 fragmentTexCoord;
varying vec4 fragmentColor;
void main()
{
    gl_Position = view * vec4(position, 0.0, 1.0);
    fragmentTexCoord = texCoord * texelScale;
    fragmentColor = color;
}
)";

// Medium precision would blur glyphs on a large page: its coordinates need more than 10 bits.
const char* const fragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D page;
varying vec2 fragmentTexCoord;
varying vec4 fragmentColor;
void main()
{
    gl_FragColor = fragmentColor * texture2D(page, fragmentTexCoord);
}
)";

// Counts the contexts lost: a GL object made before the last loss is gone, whatever its id says.
unsigned int contextGeneration = 0;

class GlTexture : public DeviceTexture
{
  public:
    GlTexture() { glGenTextures(1, &id); }
    ~GlTexture() override
    {
        // A texture that outlives its context went with it.
        if (current() && emscripten_webgl_get_current_context() != 0)
            glDeleteTextures(1, &id);
    }
    bool current() const { return generation == contextGeneration; }

    GLuint id = 0;
    Vector2u size;
    unsigned int generation = contextGeneration;
};

// The driver's log in one line: its lines joined, the trailing ones dropped.
std::string oneLine(std::vector<char> log)
{
    std::string line(log.data());
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line.empty() ? "no log" : line;
}

// A shader's or a program's log: the two have the same pair of calls.
std::string driverLog(GLuint object, void (*lengthOf)(GLuint, GLenum, GLint*),
                      void (*logOf)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    GLint length = 0;
    lengthOf(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    logOf(object, length, nullptr, log.data());
    return oneLine(std::move(log));
}

std::string shaderLog(GLuint shader)
{
    return driverLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string programLog(GLuint program)
{
    return driverLog(program, glGetProgramiv, glGetProgramInfoLog);
}

GLuint compile(GLenum type, const char* source, std::string& failure)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // A context lost meanwhile answers false with no log: the restore compiles again.
    if (compiled == GL_FALSE && failure.empty() &&
        emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context()) == EM_FALSE)
        failure = std::string("the ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                  " shader does not compile: " + shaderLog(shader);
    return shader;
}
} // namespace

Target::Target() = default;

Target::~Target()
{
    releaseGl();
}

bool Target::initialize()
{
    const Vector2u size = getSize();
    m_defaultView.reset(FloatRect(0.f, 0.f, static_cast<float>(size.x), static_cast<float>(size.y)));
    m_view = m_defaultView;

    releaseGl();
    return makeGlObjects();
}

bool Target::makeGlObjects()
{
    m_glFailure.clear();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexShader, m_glFailure);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentShader, m_glFailure);
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glBindAttribLocation(m_program, positionAttribute, "position");
    glBindAttribLocation(m_program, texCoordAttribute, "texCoord");
    glBindAttribLocation(m_program, colorAttribute, "color");
    glLinkProgram(m_program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE && m_glFailure.empty() &&
        emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context()) == EM_FALSE)
        m_glFailure = "the shader program does not link: " + programLog(m_program);
    if (!m_glFailure.empty())
    {
        // One line, as SFML's checks of its GL calls give; nothing is drawn with a program that is not there.
        std::fprintf(stderr, "WebGL: %s\n", m_glFailure.c_str());
        glDeleteProgram(m_program);
        m_program = 0;
        return false;
    }
    m_viewLocation = glGetUniformLocation(m_program, "view");
    m_texelScaleLocation = glGetUniformLocation(m_program, "texelScale");
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "page"), 0);

    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glEnableVertexAttribArray(positionAttribute);
    glEnableVertexAttribArray(texCoordAttribute);
    glEnableVertexAttribArray(colorAttribute);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(BatchVertex, x)));
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(BatchVertex, u)));
    glVertexAttribPointer(colorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(BatchVertex, r)));

    // SFML's BlendAlpha: colour by source alpha, alpha accumulated.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    m_glReady = true;
    return true;
}

void Target::loseGl()
{
    ++contextGeneration;
    m_glReady = false;
    m_buffer = 0;
    m_program = 0;
    m_batch.clear();
}

bool Target::restoreGl()
{
    return m_glReady || makeGlObjects();
}

void Target::releaseGl()
{
    // Repeated calls have no effect until initialize has run again.
    if (!m_glReady)
        return;
    m_white.device().reset();
    // Without a current context the names cannot be deleted, just forgotten.
    if (emscripten_webgl_get_current_context() != 0)
    {
        glDeleteBuffers(1, &m_buffer);
        glDeleteProgram(m_program);
    }
    m_buffer = 0;
    m_program = 0;
    m_batch.clear();
    m_glReady = false;
}

void Target::clear(const Color& color)
{
    // Earlier drawing goes out first, as it would otherwise land on top of the new clear. A second
    // clear with nothing drawn between just replaces the colour.
    flush();
    m_clearColor = color;
    m_clearPending = true;
}

void Target::setView(const View& view)
{
    // What was gathered belongs to the old view.
    flush();
    m_view = view;
}

void Target::draw(const Text& text, const RenderStates& states)
{
    const Font* font = text.getFont();
    if (font == nullptr)
        return;
    if (std::find(m_fonts.begin(), m_fonts.end(), font) == m_fonts.end())
        m_fonts.push_back(font);

    // At the output's own pixels: a glyph magnified by the view would come out soft and stepped.
    const IntRect viewport = getViewport(m_view);
    const crisp::PixelGrid grid =
        crisp::pixelGrid(viewport.left, viewport.top, viewport.width, viewport.height, m_view.getCenter().x,
                         m_view.getCenter().y, m_view.getSize().x, m_view.getSize().y);
    const unsigned int rasterSize = crisp::rasterSize(text.getCharacterSize(), grid.scale);
    const Transform transform = states.transform * text.getTransform();
    if (!m_batch.accepts(font->getTexture(rasterSize)))
        flush();
    if (rasterSize == text.getCharacterSize())
        m_batch.addText(text, transform);
    else
        m_batch.addCrispText(text, transform, rasterSize, grid);
}

void Target::draw(const Rectangle& rectangle, const RenderStates& states)
{
    // No texture check is needed: each glyph page has white in its corner, and flush uses m_white
    // when the batch has no page.
    m_batch.addRectangle(rectangle, states.transform * rectangle.getTransform());
}

void Target::finishFrame()
{
    flush();
    applyPendingClear();
    // Pages of sizes the frames no longer draw (the screen turned, the window resized) go.
    m_batch.forgetTexture();
    for (const Font* font : m_fonts)
        font->dropUnusedPages();
}

void Target::applyPendingClear()
{
    // While GL is not ready the flag stays set, so the clear waits.
    if (!m_clearPending || !m_glReady)
        return;
    // As SFML: the whole buffer, whatever the viewport.
    glClearColor(m_clearColor.r / 255.f, m_clearColor.g / 255.f, m_clearColor.b / 255.f, m_clearColor.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_clearPending = false;
}

void Target::upload(const Texture& texture)
{
    std::unique_ptr<DeviceTexture>& device = texture.device();
    if (device && !static_cast<GlTexture&>(*device).current())
        device.reset();
    if (!device)
    {
        auto made = std::make_unique<GlTexture>();
        glBindTexture(GL_TEXTURE_2D, made->id);
        // Smooth, as SFML makes its glyph pages; clamped, as its textures are unless repeated.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        device = std::move(made);
    }
    GlTexture& gl = static_cast<GlTexture&>(*device);
    glBindTexture(GL_TEXTURE_2D, gl.id);

    const Vector2u size = texture.getSize();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.size != size)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture.getPixelsPtr());
        gl.size = size;
    }
    else if (texture.dirtyBottom() > texture.dirtyTop())
    {
        // Whole rows: WebGL 1 cannot upload part of a row from a wider buffer.
        const unsigned int top = texture.dirtyTop();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(top), static_cast<GLsizei>(size.x),
                        static_cast<GLsizei>(texture.dirtyBottom() - top), GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.getPixelsPtr() + static_cast<std::size_t>(top) * size.x * 4);
    }
    texture.markUploaded();
}

void Target::flush()
{
    if (m_batch.empty() || !m_glReady)
    {
        // Without GL the vertices are dropped, so they do not pile up.
        m_batch.clear();
        return;
    }
    applyPendingClear();

    const Texture& texture = m_batch.texture() != nullptr ? *m_batch.texture() : m_white;
    upload(texture);

    // GL counts the viewport's rows from the bottom.
    const IntRect viewport = getViewport(m_view);
    // With a target 600 high, a viewport at top 100 and 200 high starts at 600 - 300 = 300.
    glViewport(viewport.left, static_cast<GLint>(getSize().y) - (viewport.top + viewport.height), viewport.width,
               viewport.height);

    glUseProgram(m_program);
    glUniformMatrix4fv(m_viewLocation, 1, GL_FALSE, m_view.getTransform().getMatrix());
    // Taken at draw time, since the page may have grown after the vertices were gathered: 64 on a
    // page 256 wide becomes 0.25.
    glUniform2f(m_texelScaleLocation, 1.f / static_cast<float>(texture.getSize().x),
                1.f / static_cast<float>(texture.getSize().y));

    const std::vector<BatchVertex>& vertices = m_batch.vertices();
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Replaces the buffer's whole contents, so nothing of the previous batch remains.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(BatchVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    m_batch.clear();
}

} // namespace gfx
