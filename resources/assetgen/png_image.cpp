// The PNG encoding of the icon (see png_image.h): signature, IHDR, one IDAT, IEND. Every row is
// stored unfiltered; the zlib stream's matches against the previous pixel and row do the work
// a filter would.
#include "png_image.h"

#include "zlib_stream.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace assetgen {

namespace {

// PNG stores its numbers most significant byte first.
void appendBe32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFFu));
    }
}

std::uint32_t crc32(std::span<const unsigned char> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// Length, type, data, and the CRC of type and data.
void appendChunk(Bytes& out, std::string_view type, std::span<const unsigned char> data) {
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    appendTag(out, type);
    out.insert(out.end(), data.begin(), data.end());
    appendBe32(out, crc32(std::span(out).subspan(typeStart)));
}

} // namespace

Bytes pngImage(const IconRaster& icon) {
    const auto side = static_cast<std::uint32_t>(icon.size);
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    Bytes header;
    appendBe32(header, side);
    appendBe32(header, side);
    // 8 bits per channel, colour type 6 (RGBA), deflate, adaptive filtering, not interlaced.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    appendChunk(out, "IHDR", header);

    const std::size_t rowBytes = 1 + icon.size * 4;
    Bytes scanlines;
    scanlines.reserve(rowBytes * icon.size);
    for (std::size_t row = 0; row < icon.size; ++row) {
        scanlines.push_back(0); // filter type None
        for (std::size_t column = 0; column < icon.size; ++column) {
            const IconPixel& pixel = icon.at(column, row);
            scanlines.insert(scanlines.end(), pixel.rgb.begin(), pixel.rgb.end());
            scanlines.push_back(pixel.alpha);
        }
    }
    appendChunk(out, "IDAT", zlibStream(scanlines, rowBytes));
    appendChunk(out, "IEND", {});
    return out;
}

} // namespace assetgen
