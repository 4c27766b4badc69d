// Paints the intro's icon: a bold white "V" on deep blue, supersampled, saved as a PNG.
#include <SFML/Graphics/Image.hpp>

#include <array>
#include <cstdint>
#include <cstdio>

namespace
{

constexpr unsigned canvasSize = 512;
constexpr int samplesPerAxis = 8;
constexpr int samplesPerPixel = samplesPerAxis * samplesPerAxis;
// Grid units per pixel; sample centres fall on odd units, so none sits on a vertex.
constexpr std::int64_t gridPerPixel = 2 * samplesPerAxis;

const sf::Color background(0, 8, 47);

struct Point
{
    std::int64_t x;
    std::int64_t y;
};

// The mark in pixels: two strokes 112 px wide, slanted 2:5, meeting in a flat foot.
constexpr std::array<Point, 7> markInPixels = {
    {{96, 96}, {208, 96}, {256, 216}, {304, 96}, {416, 96}, {288, 416}, {224, 416}}};

constexpr std::array<Point, 7> markOnGrid()
{
    std::array<Point, 7> grid{};
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = {markInPixels[i].x * gridPerPixel, markInPixels[i].y * gridPerPixel};
    return grid;
}

constexpr std::array<Point, 7> mark = markOnGrid();

// Positive when p lies left of the edge a->b.
std::int64_t side(Point a, Point b, Point p)
{
    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

// Non-zero winding in exact integers: the picture cannot depend on floating-point rounding.
bool insideMark(Point p)
{
    int winding = 0;
    for (std::size_t i = 0; i < mark.size(); ++i)
    {
        const Point a = mark[i];
        const Point b = mark[(i + 1) % mark.size()];
        if (a.y <= p.y && p.y < b.y && side(a, b, p) > 0)
            ++winding;
        else if (b.y <= p.y && p.y < a.y && side(a, b, p) < 0)
            --winding;
    }
    return winding != 0;
}

int coveredSamples(unsigned px, unsigned py)
{
    int covered = 0;
    for (int j = 0; j < samplesPerAxis; ++j)
        for (int i = 0; i < samplesPerAxis; ++i)
        {
            const Point sample{2 * (px * samplesPerAxis + i) + 1, 2 * (py * samplesPerAxis + j) + 1};
            covered += insideMark(sample) ? 1 : 0;
        }
    return covered;
}

// White laid over `under` with the given coverage, rounded to nearest.
sf::Uint8 blendWhite(sf::Uint8 under, int covered)
{
    const int mixed = under * (samplesPerPixel - covered) + 255 * covered;
    return static_cast<sf::Uint8>((mixed + samplesPerPixel / 2) / samplesPerPixel);
}

sf::Image paint()
{
    sf::Image image;
    image.create(canvasSize, canvasSize, background);
    for (unsigned y = 0; y < canvasSize; ++y)
        for (unsigned x = 0; x < canvasSize; ++x)
        {
            const int covered = coveredSamples(x, y);
            if (covered == 0)
                continue;
            image.setPixel(x, y,
                           sf::Color(blendWhite(background.r, covered), blendWhite(background.g, covered),
                                     blendWhite(background.b, covered)));
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    if (!paint().saveToFile(argv[1]))
    {
        std::fprintf(stderr, "paint_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
