// Reading a RIFF WAVE file image in memory: what a sound player needs to hand its samples to
// the sound device unchanged, and which images it plays at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace shared {

// Linear PCM samples inside a WAVE image; samples points into the image.
struct PcmSound {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::span<const unsigned char> samples; // whole sample frames only
};

// The whole image that starts at image, as long as its RIFF header says; an empty span if it
// does not start with a RIFF WAVE header. Only the header is read here: as for the Windows
// call, the caller vouches that the rest of the image is there.
std::span<const unsigned char> waveImage(const unsigned char* image);

// The format and the samples of a PCM WAVE image (8, 16, 24 or 32 bits, any number of
// channels), or nothing for an image that cannot be played: not RIFF WAVE, no "fmt " or no
// "data" chunk, another encoding, or inconsistent numbers. A data chunk that runs past the end
// of the image is cut to what the image holds.
std::optional<PcmSound> parseWave(std::span<const unsigned char> image);

// How long the samples play.
double playingSeconds(const PcmSound& sound);

} // namespace shared
