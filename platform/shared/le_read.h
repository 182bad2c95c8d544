// Reading the little-endian numbers of the file formats the backends read (RIFF WAVE, ICO):
// every number is stored least significant byte first. The caller checks the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace shared {

inline std::uint16_t readLe16(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t readLe32(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(readLe16(bytes, at)) |
           static_cast<std::uint32_t>(readLe16(bytes, at + 2)) << 16;
}

} // namespace shared
