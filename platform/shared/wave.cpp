// Reading a RIFF WAVE file image in memory: one reading for every backend, so that what plays
// on one plays on all, and what is silent on one is silent on all.
#include "platform/shared/wave.h"

#include "platform/shared/le_read.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace shared {
namespace {

constexpr std::size_t riffHeaderSize = 12; // "RIFF", size, "WAVE"
constexpr std::size_t chunkHeaderSize = 8; // id, size
constexpr std::uint16_t formatPcm = 1;

std::uint16_t read16(const unsigned char* bytes) {
    return readLe16(std::span(bytes, 2), 0);
}

std::uint32_t read32(const unsigned char* bytes) {
    return readLe32(std::span(bytes, 4), 0);
}

bool isId(const unsigned char* bytes, std::string_view id) {
    return std::memcmp(bytes, id.data(), 4) == 0;
}

} // namespace

std::span<const unsigned char> waveImage(const unsigned char* image) {
    if (image == nullptr || !isId(image, "RIFF") || !isId(image + 8, "WAVE")) {
        return {};
    }
    return {image, std::size_t{read32(image + 4)} + 8};
}

std::optional<PcmSound> parseWave(std::span<const unsigned char> image) {
    if (image.size() < riffHeaderSize || !isId(image.data(), "RIFF") ||
        !isId(image.data() + 8, "WAVE")) {
        return std::nullopt;
    }
    // The RIFF size bounds the chunks even when the buffer around the image is larger.
    const std::size_t end = std::min(image.size(), std::size_t{read32(image.data() + 4)} + 8);

    std::optional<PcmSound> format;
    std::size_t blockAlign = 0;
    std::size_t offset = riffHeaderSize;
    while (offset + chunkHeaderSize <= end) {
        const unsigned char* chunk = image.data() + offset;
        const std::size_t size = read32(chunk + 4);
        const std::size_t body = offset + chunkHeaderSize;
        const std::size_t available = std::min(size, end - body);
        if (isId(chunk, "fmt ")) {
            if (available < 16 || read16(chunk + 8) != formatPcm) {
                return std::nullopt;
            }
            PcmSound sound;
            sound.channels = read16(chunk + 10);
            sound.sampleRate = read32(chunk + 12);
            sound.bitsPerSample = read16(chunk + 22);
            blockAlign = read16(chunk + 20);
            const unsigned bits = sound.bitsPerSample;
            if (sound.channels == 0 || sound.sampleRate == 0 ||
                (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
                blockAlign != std::size_t{sound.channels} * bits / 8) {
                return std::nullopt;
            }
            format = sound;
        } else if (isId(chunk, "data")) {
            if (!format) {
                return std::nullopt; // the format must come first to be read as it streams
            }
            format->samples = image.subspan(body, available - available % blockAlign);
            return format;
        }
        // Chunks are padded to an even length.
        offset = body + size + (size & 1);
    }
    return std::nullopt;
}

double playingSeconds(const PcmSound& sound) {
    const std::size_t frameBytes = std::size_t{sound.channels} * sound.bitsPerSample / 8;
    const std::size_t frames = sound.samples.size() / frameBytes;
    return static_cast<double>(frames) / sound.sampleRate;
}

} // namespace shared
