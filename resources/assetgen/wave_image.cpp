// The cues' file layout. The player is handed these bytes straight from the resource, so the
// header is written field by field as the canonical layout has it rather than by a library that
// might add chunks (LIST, fact) of its own.
#include "wave_image.h"

#include <stdexcept>

namespace assetgen {

namespace {

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t channels = 2;
constexpr std::uint16_t bitsPerSample = 16;
constexpr std::uint16_t blockAlign = channels * bitsPerSample / 8;
constexpr std::uint32_t fmtChunkSize = 16;
constexpr std::uint32_t headerSize = 44;

} // namespace

Bytes waveImage(std::span<const StereoFrame> frames) {
    const std::uint64_t dataSize64 = std::uint64_t{frames.size()} * blockAlign;
    if (dataSize64 > 0xFFFFFFFFu - headerSize) {
        throw std::length_error("too many sample frames for one RIFF file");
    }
    const auto dataSize = static_cast<std::uint32_t>(dataSize64);

    Bytes out;
    out.reserve(headerSize + dataSize);
    appendTag(out, "RIFF");
    appendLe32(out, headerSize - 8 + dataSize);
    appendTag(out, "WAVE");

    appendTag(out, "fmt ");
    appendLe32(out, fmtChunkSize);
    appendLe16(out, formatPcm);
    appendLe16(out, channels);
    appendLe32(out, sampleRate);
    appendLe32(out, sampleRate * blockAlign);
    appendLe16(out, blockAlign);
    appendLe16(out, bitsPerSample);

    appendTag(out, "data");
    appendLe32(out, dataSize);
    for (const StereoFrame& frame : frames) {
        appendLe16(out, static_cast<std::uint16_t>(frame.left));
        appendLe16(out, static_cast<std::uint16_t>(frame.right));
    }
    return out;
}

} // namespace assetgen
