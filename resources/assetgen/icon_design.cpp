// The program icon: a white "play" triangle on a rounded dark-blue square, for a program that
// keeps a video playing.
//
// Shapes are sampled on a 4 x 4 grid inside each pixel. The triangle's edge is always blended
// into the blue; the square's rounded corners are blended into the alpha channel, or, for the
// .ico's 1-bit mask, are in where at least half of a pixel's samples are.
#include "icon_design.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// The design's own units: a 16 x 16 square, the size of the .ico.
constexpr double designSize = 16.0;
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
    const double nearestX = std::clamp(x, cornerRadius, designSize - cornerRadius);
    const double nearestY = std::clamp(y, cornerRadius, designSize - cornerRadius);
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

unsigned char channel(double back, double front, double cover) {
    return static_cast<unsigned char>(std::lround(back + (front - back) * cover));
}

std::array<unsigned char, 3> blend(double cover) {
    return {channel(background.red, foreground.red, cover),
            channel(background.green, foreground.green, cover),
            channel(background.blue, foreground.blue, cover)};
}

IconPixel drawPixel(std::size_t column, std::size_t row, double scale, IconEdge edge) {
    int inSquare = 0;
    int inTriangle = 0;
    for (int sy = 0; sy < subsamples; ++sy) {
        for (int sx = 0; sx < subsamples; ++sx) {
            const double x = (static_cast<double>(column) + (sx + 0.5) / subsamples) / scale;
            const double y = (static_cast<double>(row) + (sy + 0.5) / subsamples) / scale;
            inSquare += insideRoundedSquare(x, y) ? 1 : 0;
            inTriangle += insideTriangle(x, y) ? 1 : 0;
        }
    }
    constexpr int samples = subsamples * subsamples;
    IconPixel pixel;
    if (edge == IconEdge::mask) {
        // The triangle lies well inside the square, so its cover is taken over the whole pixel.
        if (2 * inSquare >= samples) {
            pixel.alpha = 255;
            pixel.rgb = blend(static_cast<double>(inTriangle) / samples);
        }
    } else if (inSquare > 0) {
        pixel.alpha = static_cast<unsigned char>(std::lround(255.0 * inSquare / samples));
        pixel.rgb = blend(static_cast<double>(inTriangle) / inSquare);
    }
    return pixel;
}

} // namespace

IconRaster drawIcon(std::size_t size, IconEdge edge) {
    const double scale = static_cast<double>(size) / designSize;
    IconRaster raster{size, {}};
    raster.pixels.reserve(size * size);
    for (std::size_t row = 0; row < size; ++row) {
        for (std::size_t column = 0; column < size; ++column) {
            raster.pixels.push_back(drawPixel(column, row, scale, edge));
        }
    }
    return raster;
}

} // namespace assetgen
