// Reading the program's .ico resource into pixels a toolkit can use as a window icon.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace lnx {

struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // top row first, 4 bytes a pixel, alpha 0 = transparent
};

// The 16 x 16 image of an .ico file (or its first image when it has none of that size), if it
// is an uncompressed bitmap of 24 or 32 bits a pixel; nothing for anything else.
std::optional<IconPixels> decodeIcon(std::span<const unsigned char> ico);

} // namespace lnx
