// Byte images for the readers' tests: the little-endian fields of the RIFF (WAVE) and .ico
// formats, written as the files hold them.
#pragma once

#include <cstdint>
#include <vector>

namespace test_bytes {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
}

inline void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace test_bytes
