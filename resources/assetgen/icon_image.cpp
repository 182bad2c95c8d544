// Encodes the program icon as a single-image .ico file: 16 x 16 pixels, 24-bit colour, with an
// AND mask for the transparent corners.
#include "icon_image.h"

#include "icon_design.h"

#include <array>
#include <cstdint>

namespace assetgen {

namespace {

constexpr std::size_t size = 16;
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

    const IconRaster icon = drawIcon(size, IconEdge::mask);

    // Both bitmaps are stored bottom row first; a 24-bit DIB holds blue, green, red. A
    // transparent pixel keeps black colour bits: with its mask bit set, black leaves the screen
    // as it is.
    for (std::size_t row = size; row-- > 0;) {
        const std::size_t rowStart = out.size();
        for (std::size_t column = 0; column < size; ++column) {
            const auto& rgb = icon.at(column, row).rgb;
            out.insert(out.end(), {rgb[2], rgb[1], rgb[0]});
        }
        out.resize(rowStart + colourRowBytes, 0);
    }
    for (std::size_t row = size; row-- > 0;) {
        std::array<unsigned char, maskRowBytes> mask{};
        for (std::size_t column = 0; column < size; ++column) {
            if (icon.at(column, row).alpha == 0) {
                mask.at(column / 8) |= static_cast<unsigned char>(0x80u >> (column % 8));
            }
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

} // namespace assetgen
