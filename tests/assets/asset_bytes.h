// Reading the committed asset files and the little-endian fields of their headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

using Bytes = std::vector<unsigned char>;

// resources/ of the source tree, given by the build.
inline std::filesystem::path resourcesDir() {
    return VERRIMOT_RESOURCES_DIR;
}

inline Bytes readCommitted(std::string_view fileName) {
    const std::filesystem::path path = resourcesDir() / fileName;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fields below throw rather than read past the end, so a truncated file fails its test
// with a message instead of crashing the suite.
inline void needBytes(std::span<const unsigned char> bytes, std::size_t offset, std::size_t count) {
    if (offset + count > bytes.size()) {
        throw std::out_of_range("field at " + std::to_string(offset) + " past the end (" +
                                std::to_string(bytes.size()) + " bytes)");
    }
}

inline std::uint32_t le(std::span<const unsigned char> bytes, std::size_t offset,
                        std::size_t count) {
    needBytes(bytes, offset, count);
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = value << 8 | bytes[offset + i];
    }
    return value;
}

inline std::uint32_t le16(std::span<const unsigned char> bytes, std::size_t offset) {
    return le(bytes, offset, 2);
}

inline std::uint32_t le32(std::span<const unsigned char> bytes, std::size_t offset) {
    return le(bytes, offset, 4);
}

inline std::int16_t sample(std::span<const unsigned char> bytes, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(le16(bytes, offset)));
}

inline std::string tag(std::span<const unsigned char> bytes, std::size_t offset) {
    needBytes(bytes, offset, 4);
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4)};
}

} // namespace assets
