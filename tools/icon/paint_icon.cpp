// Paints the intro's icon: a bold white "V" on deep blue, supersampled, saved as a PNG; and the same
// picture painted afresh at 16 to 256 pixels for the Windows executable's icon file and for the
// desktop's icon theme.
#include <SFML/Graphics/Image.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The mark is drawn on a 512 pixel canvas; other sizes paint the same shape scaled.
constexpr std::int64_t designSize = 512;
constexpr int samplesPerAxis = 8;
constexpr int samplesPerPixel = samplesPerAxis * samplesPerAxis;

const sf::Color background(0, 8, 47);

struct Point
{
    std::int64_t x;
    std::int64_t y;
};

// The mark in pixels: two strokes 112 px wide, slanted 2:5, meeting in a flat foot.
constexpr std::array<Point, 7> markInPixels = {
    {{96, 96}, {208, 96}, {256, 216}, {304, 96}, {416, 96}, {288, 416}, {224, 416}}};

// Everything in integer grid units: a pixel of a canvas `size` wide is 2 * samplesPerAxis * designSize
// units, so sample centres fall on odd multiples of designSize and never on a vertex of the mark.
std::array<Point, 7> markOnGrid(std::int64_t size)
{
    const std::int64_t unitsPerDesignPixel = 2 * samplesPerAxis * size;
    std::array<Point, 7> grid{};
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = {markInPixels[i].x * unitsPerDesignPixel, markInPixels[i].y * unitsPerDesignPixel};
    return grid;
}

// Positive when p lies left of the edge a->b.
std::int64_t side(Point a, Point b, Point p)
{
    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

// Non-zero winding in exact integers: the picture cannot depend on floating-point rounding.
bool insideMark(const std::array<Point, 7>& mark, Point p)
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

int coveredSamples(const std::array<Point, 7>& mark, std::int64_t px, std::int64_t py)
{
    int covered = 0;
    for (int j = 0; j < samplesPerAxis; ++j)
        for (int i = 0; i < samplesPerAxis; ++i)
        {
            const Point sample{(2 * (px * samplesPerAxis + i) + 1) * designSize,
                               (2 * (py * samplesPerAxis + j) + 1) * designSize};
            covered += insideMark(mark, sample) ? 1 : 0;
        }
    return covered;
}

// White laid over `under` with the given coverage, rounded to nearest.
sf::Uint8 blendWhite(sf::Uint8 under, int covered)
{
    const int mixed = under * (samplesPerPixel - covered) + 255 * covered;
    return static_cast<sf::Uint8>((mixed + samplesPerPixel / 2) / samplesPerPixel);
}

sf::Image paint(unsigned size)
{
    const std::array<Point, 7> mark = markOnGrid(size);
    sf::Image image;
    image.create(size, size, background);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x)
        {
            const int covered = coveredSamples(mark, x, y);
            if (covered == 0)
                continue;
            image.setPixel(x, y,
                           sf::Color(blendWhite(background.r, covered), blendWhite(background.g, covered),
                                     blendWhite(background.b, covered)));
        }
    return image;
}

void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An icon image in the classic form: BITMAPINFOHEADER (height doubled for the mask), BGRA rows bottom
// up, then the 1-bit AND mask, all zero since every pixel is opaque.
std::vector<unsigned char> dibImage(const sf::Image& image)
{
    const unsigned size = image.getSize().x;
    const unsigned maskRowBytes = (size + 31) / 32 * 4;
    std::vector<unsigned char> out;
    putLe(out, 40, 4);
    putLe(out, size, 4);
    putLe(out, 2 * size, 4);
    putLe(out, 1, 2);  // planes
    putLe(out, 32, 2); // bits per pixel
    putLe(out, 0, 4);  // BI_RGB
    putLe(out, size * size * 4 + maskRowBytes * size, 4);
    for (int i = 0; i < 4; ++i)
        putLe(out, 0, 4); // resolution and palette: unused
    for (unsigned row = size; row-- > 0;)
        for (unsigned x = 0; x < size; ++x)
        {
            const sf::Color c = image.getPixel(x, row);
            out.insert(out.end(), {c.b, c.g, c.r, c.a});
        }
    out.insert(out.end(), maskRowBytes * size, 0);
    return out;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

// The six sizes Windows shows for an executable; the largest is stored as PNG, as Windows expects.
bool writeIco(const std::string& path)
{
    const unsigned sizes[] = {16, 32, 48, 64, 128, 256};
    std::vector<std::vector<unsigned char>> images;
    for (const unsigned size : sizes)
    {
        const sf::Image image = paint(size);
        if (size < 256)
        {
            images.push_back(dibImage(image));
            continue;
        }
        // SFML writes PNG only to files; the scratch file sits beside the output.
        const std::string scratch = path + ".256.png";
        std::vector<unsigned char> png;
        const bool ok = image.saveToFile(scratch) && readFile(scratch, png) && !png.empty();
        std::remove(scratch.c_str());
        if (!ok)
            return false;
        images.push_back(png);
    }
    std::vector<unsigned char> out;
    putLe(out, 0, 2); // reserved
    putLe(out, 1, 2); // icon
    putLe(out, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        const unsigned size = sizes[i];
        out.push_back(static_cast<unsigned char>(size == 256 ? 0 : size)); // 0 means 256
        out.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));
        out.push_back(0); // no palette
        out.push_back(0);
        putLe(out, 1, 2);
        putLe(out, 32, 2);
        putLe(out, static_cast<std::uint32_t>(images[i].size()), 4);
        putLe(out, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::vector<unsigned char>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file.good();
}

// The theme's sizes below the large picture, one PNG each, named after its size. Small sizes are painted,
// not scaled down, so each stays as sharp as the painter can make it.
bool writeThemeIcons(const std::string& folder)
{
    const unsigned sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    for (const unsigned size : sizes)
        if (!paint(size).saveToFile(folder + "/" + std::to_string(size) + ".png"))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: %s OUT.png OUT.ico [THEME_FOLDER]\n", argv[0]);
        return 2;
    }
    if (!paint(static_cast<unsigned>(designSize)).saveToFile(argv[1]))
    {
        std::fprintf(stderr, "paint_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!writeIco(argv[2]))
    {
        std::fprintf(stderr, "paint_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4 && !writeThemeIcons(argv[3]))
    {
        std::fprintf(stderr, "paint_icon: cannot write the theme icons into %s\n", argv[3]);
        return 1;
    }
    return 0;
}
