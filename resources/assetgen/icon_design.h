// The program icon's design, drawn at any size: a white "play" triangle on a rounded dark-blue
// square. The .ico and the PNG icons of the Linux package are all encodings of this drawing.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace assetgen {

// How the rounded square's edge is drawn. A 24-bit .ico has no alpha, only its 1-bit AND mask,
// so a pixel is either in or out; a PNG can blend the edge into its alpha channel.
enum class IconEdge { mask, alpha };

struct IconPixel {
    std::array<unsigned char, 3> rgb{}; // black where fully transparent
    unsigned char alpha = 0;            // 0 or 255 only with IconEdge::mask
};

struct IconRaster {
    std::size_t size = 0;
    std::vector<IconPixel> pixels; // size * size, top row first

    [[nodiscard]] const IconPixel& at(std::size_t column, std::size_t row) const {
        return pixels.at(row * size + column);
    }
};

// The design is laid out on a 16 x 16 grid and scaled to size x size pixels.
IconRaster drawIcon(std::size_t size, IconEdge edge);

} // namespace assetgen
