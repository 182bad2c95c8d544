// Reading an .ico file: a directory of images, each a Windows bitmap whose colour rows (bottom
// row first) are followed by a one-bit transparency mask of the same size.
#include "platform/linux/ico_reader.h"

#include "platform/shared/le_read.h"

#include <cstddef>
#include <cstdint>

namespace lnx {
namespace {

constexpr std::size_t directoryHeaderSize = 6;
constexpr std::size_t directoryEntrySize = 16;
constexpr std::size_t bitmapHeaderSize = 40;
constexpr int preferredSize = 16;

std::uint32_t read16(std::span<const unsigned char> bytes, std::size_t at) {
    return shared::readLe16(bytes, at);
}

std::uint32_t read32(std::span<const unsigned char> bytes, std::size_t at) {
    return shared::readLe32(bytes, at);
}

// Bitmap rows are padded to whole 32-bit words.
std::size_t rowBytes(std::size_t width, std::size_t bitsPerPixel) {
    // For 16 pixels at 24 bits, 384 bits make 12 words, so 48 bytes; the one-bit mask row of the
    // same width takes 4 bytes, although 2 would hold its pixels.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Every size is checked before the first pixel is read, so the loops below index without tests of
// their own. A new check belongs ahead of them.
std::optional<IconPixels> decodeBitmap(std::span<const unsigned char> image) {
    if (image.size() < bitmapHeaderSize) {
        return std::nullopt;
    }
    // The header's own size field says where the colour rows begin, so a header longer than 40
    // bytes is accepted and skipped.
    const std::size_t headerSize = read32(image, 0);
    const auto width = static_cast<std::int32_t>(read32(image, 4));
    // The height counts the colour rows and the mask rows together.
    const auto doubleHeight = static_cast<std::int32_t>(read32(image, 8));
    const std::uint32_t bitsPerPixel = read16(image, 14);
    const std::uint32_t compression = read32(image, 16);
    // Fields with the top bit set turned negative in the casts and are refused here. The limits of
    // 256 columns and 256 rows also keep the colour data within 262144 bytes.
    if (headerSize < bitmapHeaderSize || width <= 0 || width > 256 || doubleHeight <= 0 ||
        doubleHeight % 2 != 0 || doubleHeight > 512 || compression != 0 ||
        (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return std::nullopt;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubleHeight / 2);
    const std::size_t colourStride = rowBytes(w, bitsPerPixel);
    const std::size_t maskStride = rowBytes(w, 1);
    const std::size_t colourStart = headerSize;
    const std::size_t maskStart = colourStart + colourStride * h;
    // The mask has to be present even when the image's own alpha will be used: 16 x 16 at 32 bits
    // with a 40-byte header needs 40 + 1024 + 64 = 1128 bytes.
    if (image.size() < maskStart + maskStride * h) {
        return std::nullopt;
    }
    const std::size_t bytesPerPixel = bitsPerPixel / 8;

    // A 32-bit image carries its own alpha, unless every alpha byte is zero (older icons).
    bool ownAlpha = false;
    // One non-zero alpha byte settles it for the whole image, so the search stops there; otherwise
    // the mask decides for each pixel.
    if (bitsPerPixel == 32) {
        for (std::size_t y = 0; y < h && !ownAlpha; ++y) {
            for (std::size_t x = 0; x < w && !ownAlpha; ++x) {
                ownAlpha = image[colourStart + y * colourStride + x * 4 + 3] != 0;
            }
        }
    }

    IconPixels pixels{width, doubleHeight / 2, std::vector<unsigned char>(w * h * 4)};
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t sourceRow = h - 1 - row; // bottom row first in the file
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t source = colourStart + sourceRow * colourStride + x * bytesPerPixel;
            unsigned char* out = &pixels.rgba[(row * w + x) * 4];
            // The file stores blue, green, red; the result wants red first.
            out[0] = image[source + 2];
            out[1] = image[source + 1];
            out[2] = image[source];
            if (ownAlpha) {
                out[3] = image[source + 3];
            } else {
                const unsigned char maskByte = image[maskStart + sourceRow * maskStride + x / 8];
                // The leftmost pixel sits in the highest bit: x = 10 reads bit 5 of the row's
                // second byte.
                const bool transparent = (maskByte >> (7 - x % 8) & 1) != 0;
                out[3] = transparent ? 0 : 255;
            }
        }
    }
    return pixels;
}

} // namespace

std::optional<IconPixels> decodeIcon(std::span<const unsigned char> ico) {
    if (ico.size() < directoryHeaderSize || read16(ico, 0) != 0 || read16(ico, 2) != 1) {
        return std::nullopt;
    }
    const std::size_t count = read16(ico, 4);
    // The whole directory must be there, even though a single entry is used.
    if (count == 0 || ico.size() < directoryHeaderSize + count * directoryEntrySize) {
        return std::nullopt;
    }
    // Stays at the first entry when no size matches. The directory's size bytes only guide this
    // choice; the dimensions returned come from the bitmap header.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directoryHeaderSize + i * directoryEntrySize;
        if (ico[entry] == preferredSize && ico[entry + 1] == preferredSize) {
            chosen = i;
            break;
        }
    }
    const std::size_t entry = directoryHeaderSize + chosen * directoryEntrySize;
    const std::size_t size = read32(ico, entry + 8);
    const std::size_t offset = read32(ico, entry + 12);
    // Testing the offset first keeps the subtraction from wrapping around. An empty image passes
    // here and is refused by decodeBitmap.
    if (offset > ico.size() || size > ico.size() - offset) {
        return std::nullopt;
    }
    return decodeBitmap(ico.subspan(offset, size));
}

} // namespace lnx
