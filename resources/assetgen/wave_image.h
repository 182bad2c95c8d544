// Encodes 16-bit stereo samples as a complete WAVE file image: the canonical 44-byte header
// ("RIFF", "fmt " with PCM at 44,100 samples per second, "data") and the samples, nothing after.
#pragma once

#include "le_bytes.h"

#include <cstdint>
#include <span>

namespace assetgen {

inline constexpr std::uint32_t sampleRate = 44100;

struct StereoFrame {
    std::int16_t left = 0;
    std::int16_t right = 0;
};

Bytes waveImage(std::span<const StereoFrame> frames);

} // namespace assetgen
