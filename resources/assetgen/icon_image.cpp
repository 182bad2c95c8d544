// The program icon: a white "play" triangle on a rounded dark-blue square, for a program that
// keeps a video playing.
//
// Shapes are sampled on a 4 x 4 grid inside each pixel. The triangle's edge is blended into the
// blue, but the square's rounded corners can only be in or out: a 24-bit icon has no alpha, its
// transparency is the 1-bit AND mask.
#include "icon_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace assetgen {

namespace {

constexpr int size = 16;
constexpr int subsamples = 4;
constexpr double cornerRadius = 3.5;

struct Colour {
    double red;
    double green;
    double blue;
};

constexpr Colour background{22.0, 52.0, 118.0};
constexpr Colour foreground{255.0, 255.0, 255.0};

struct Vertex {
    double x;
    double y;
};

// Pointing right, its centroid near the middle of the square; y grows downwards.
constexpr std::array<Vertex, 3> triangle{{{5.0, 3.5}, {5.0, 12.5}, {12.5, 8.0}}};

bool insideRoundedSquare(double x, double y) {
    const double nearestX = std::clamp(x, cornerRadius, size - cornerRadius);
    const double nearestY = std::clamp(y, cornerRadius, size - cornerRadius);
    return std::hypot(x - nearestX, y - nearestY) <= cornerRadius;
}

double edgeSide(Vertex a, Vertex b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

bool insideTriangle(double x, double y) {
    const double d0 = edgeSide(triangle[0], triangle[1], x, y);
    const double d1 = edgeSide(triangle[1], triangle[2], x, y);
    const double d2 = edgeSide(triangle[2], triangle[0], x, y);
    const bool anyNegative = d0 < 0.0 || d1 < 0.0 || d2 < 0.0;
    const bool anyPositive = d0 > 0.0 || d1 > 0.0 || d2 > 0.0;
    return !(anyNegative && anyPositive);
}

struct Pixel {
    bool opaque = false;
    std::array<unsigned char, 3> bgr{}; // the byte order of a 24-bit DIB
};

unsigned char channel(double back, double front, double cover) {
    return static_cast<unsigned char>(std::lround(back + (front - back) * cover));
}

Pixel drawPixel(int column, int row) {
    int inSquare = 0;
    int inTriangle = 0;
    for (int sy = 0; sy < subsamples; ++sy) {
        for (int sx = 0; sx < subsamples; ++sx) {
            const double x = column + (sx + 0.5) / subsamples;
            const double y = row + (sy + 0.5) / subsamples;
            inSquare += insideRoundedSquare(x, y) ? 1 : 0;
            inTriangle += insideTriangle(x, y) ? 1 : 0;
        }
    }
    constexpr int samples = subsamples * subsamples;
    Pixel pixel;
    pixel.opaque = 2 * inSquare >= samples;
    if (pixel.opaque) {
        const double cover = static_cast<double>(inTriangle) / samples;
        pixel.bgr = {channel(background.blue, foreground.blue, cover),
                     channel(background.green, foreground.green, cover),
                     channel(background.red, foreground.red, cover)};
    }
    // A transparent pixel keeps black colour bits: with its mask bit set, black leaves the
    // screen as it is.
    return pixel;
}

constexpr std::uint32_t directorySize = 6 + 16;
constexpr std::uint32_t bitmapHeaderSize = 40;
constexpr std::uint32_t colourRowBytes = (size * 3 + 3) / 4 * 4;
constexpr std::uint32_t maskRowBytes = (size + 31) / 32 * 4;
constexpr std::uint32_t pixelBytes = (colourRowBytes + maskRowBytes) * size;
constexpr std::uint32_t imageBytes = bitmapHeaderSize + pixelBytes;

} // namespace

Bytes iconImage() {
    Bytes out;
    out.reserve(directorySize + imageBytes);

    // ICONDIR: reserved, type 1 (icon), one image.
    appendLe16(out, 0);
    appendLe16(out, 1);
    appendLe16(out, 1);
    // ICONDIRENTRY: width, height, palette size (0: no palette), reserved, planes, bits per
    // pixel, size of the image, where it starts.
    out.push_back(size);
    out.push_back(size);
    out.push_back(0);
    out.push_back(0);
    appendLe16(out, 1);
    appendLe16(out, 24);
    appendLe32(out, imageBytes);
    appendLe32(out, directorySize);

    // BITMAPINFOHEADER; an icon's height counts the colour bitmap and the mask together.
    appendLe32(out, bitmapHeaderSize);
    appendLe32(out, size);
    appendLe32(out, 2 * size);
    appendLe16(out, 1);
    appendLe16(out, 24);
    appendLe32(out, 0); // BI_RGB
    appendLe32(out, pixelBytes);
    appendLe32(out, 0);
    appendLe32(out, 0);
    appendLe32(out, 0);
    appendLe32(out, 0);

    std::array<std::array<Pixel, size>, size> pixels{};
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            pixels.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) =
                drawPixel(column, row);
        }
    }

    // Both bitmaps are stored bottom row first.
    for (auto row = pixels.rbegin(); row != pixels.rend(); ++row) {
        const std::size_t rowStart = out.size();
        for (const Pixel& pixel : *row) {
            out.insert(out.end(), pixel.bgr.begin(), pixel.bgr.end());
        }
        out.resize(rowStart + colourRowBytes, 0);
    }
    for (auto row = pixels.rbegin(); row != pixels.rend(); ++row) {
        std::array<unsigned char, maskRowBytes> mask{};
        for (std::size_t column = 0; column < size; ++column) {
            if (!row->at(column).opaque) {
                mask.at(column / 8) |= static_cast<unsigned char>(0x80u >> (column % 8));
            }
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

} // namespace assetgen
