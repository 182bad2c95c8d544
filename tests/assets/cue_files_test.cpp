// The committed cues: the exact WAVE layout the player is handed (the canonical 44-byte header,
// the data chunk running to the end of the file), their lengths, and that they sound as a cue
// should: silent at both ends, well below full scale, rising for the activation and falling
// for the deactivation.
#include "asset_bytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using assets::Bytes;
using assets::le16;
using assets::le32;
using assets::tag;

constexpr std::size_t headerSize = 44;
constexpr double sampleRate = 44100.0;

struct Cue {
    const char* file;
    std::size_t frames;
    double seconds;

    friend std::ostream& operator<<(std::ostream& out, const Cue& cue) { return out << cue.file; }
};

const std::array cues{
    Cue{"act.wav", 41107, 0.932},
    Cue{"deac.wav", 44830, 1.017},
};

struct Channels {
    std::vector<int> left;
    std::vector<int> right;
};

Channels decode(const Bytes& image) {
    Channels channels;
    for (std::size_t offset = headerSize; offset + 4 <= image.size(); offset += 4) {
        channels.left.push_back(assets::sample(image, offset));
        channels.right.push_back(assets::sample(image, offset + 2));
    }
    return channels;
}

int peakOf(const std::vector<int>& samples, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(samples[i]));
    }
    return peak;
}

class CueFile : public testing::TestWithParam<Cue> {
protected:
    Bytes image = assets::readCommitted(GetParam().file);
};

TEST_P(CueFile, HeaderIsTheCanonicalPcmStereoLayout) {
    ASSERT_GE(image.size(), headerSize);
    EXPECT_EQ(tag(image, 0), "RIFF");
    EXPECT_EQ(le32(image, 4), image.size() - 8);
    EXPECT_EQ(tag(image, 8), "WAVE");
    EXPECT_EQ(tag(image, 12), "fmt ");
    EXPECT_EQ(le32(image, 16), 16u) << "fmt chunk size";
    EXPECT_EQ(le16(image, 20), 1u) << "PCM";
    EXPECT_EQ(le16(image, 22), 2u) << "channels";
    EXPECT_EQ(le32(image, 24), 44100u) << "samples per second";
    EXPECT_EQ(le32(image, 28), 176400u) << "bytes per second";
    EXPECT_EQ(le16(image, 32), 4u) << "block align";
    EXPECT_EQ(le16(image, 34), 16u) << "bits per sample";
    EXPECT_EQ(tag(image, 36), "data");
}

TEST_P(CueFile, DataChunkRunsExactlyToTheEndOfTheFile) {
    ASSERT_GE(image.size(), headerSize);
    // No chunk after the samples and none cut short: the player reads the whole image.
    EXPECT_EQ(le32(image, 40), image.size() - headerSize);
    EXPECT_EQ(le32(image, 40) % 4, 0u) << "whole sample frames";
}

TEST_P(CueFile, HasItsFrameCountAndDuration) {
    ASSERT_GE(image.size(), headerSize);
    const std::size_t frames = le32(image, 40) / le16(image, 32);
    EXPECT_EQ(frames, GetParam().frames);
    EXPECT_EQ(image.size(), headerSize + 4 * GetParam().frames);
    EXPECT_NEAR(static_cast<double>(le32(image, 40)) / le32(image, 28), GetParam().seconds, 0.0005);
}

TEST_P(CueFile, StartsAndEndsInSilenceWithoutAClick) {
    const Channels channels = decode(image);
    ASSERT_EQ(channels.left.size(), GetParam().frames);
    const std::size_t last = channels.left.size() - 1;
    // A ramp, not a cut: the first and last frames are silence and the first and last
    // millisecond stay below 1 % of full scale.
    const std::size_t millisecond = 44;
    for (const auto* samples : {&channels.left, &channels.right}) {
        EXPECT_LE(std::abs(samples->front()), 16);
        EXPECT_LE(std::abs(samples->back()), 16);
        EXPECT_LE(peakOf(*samples, 0, millisecond), 328);
        EXPECT_LE(peakOf(*samples, last + 1 - millisecond, last + 1), 328);
    }
}

TEST_P(CueFile, PeaksBetweenMinusNineAndMinusSixDecibelsInBothChannels) {
    const Channels channels = decode(image);
    ASSERT_FALSE(channels.left.empty());
    const int peak = std::max(peakOf(channels.left, 0, channels.left.size()),
                              peakOf(channels.right, 0, channels.right.size()));
    const double decibels = 20.0 * std::log10(peak / 32768.0);
    EXPECT_GE(decibels, -9.0);
    EXPECT_LE(decibels, -6.0);
    // Both sides sound, so the cue is not lost on a speaker that plays one channel.
    EXPECT_GT(peakOf(channels.left, 0, channels.left.size()), peak / 2);
    EXPECT_GT(peakOf(channels.right, 0, channels.right.size()), peak / 2);
}

INSTANTIATE_TEST_SUITE_P(Cues, CueFile, testing::ValuesIn(cues));

TEST(Cues, DeactivationCueEndsBeforeTheClosingPause) {
    // The program ends 1.5 s after it starts the deactivation cue; a longer cue would be cut.
    const Bytes image = assets::readCommitted("deac.wav");
    ASSERT_GE(image.size(), headerSize);
    EXPECT_LT(static_cast<double>(le32(image, 40)) / le32(image, 28), 1.5);
}

// Zero crossings per second of the mix over [from, to) of the cue, a rough measure of the
// pitch that is heard there.
double crossingRate(const Channels& channels, double from, double to) {
    const auto size = static_cast<double>(channels.left.size());
    const auto first = static_cast<std::size_t>(from * size);
    const auto end = static_cast<std::size_t>(to * size);
    int crossings = 0;
    for (std::size_t i = first + 1; i < end; ++i) {
        const int before = channels.left[i - 1] + channels.right[i - 1];
        const int now = channels.left[i] + channels.right[i];
        crossings += (before < 0) != (now < 0) ? 1 : 0;
    }
    return crossings * sampleRate / static_cast<double>(end - first);
}

TEST(Cues, ActivationRisesAndDeactivationFalls) {
    // Tells the two apart by ear, and catches them swapped.
    const Channels act = decode(assets::readCommitted("act.wav"));
    const Channels deac = decode(assets::readCommitted("deac.wav"));
    ASSERT_FALSE(act.left.empty());
    ASSERT_FALSE(deac.left.empty());
    EXPECT_GT(crossingRate(act, 0.7, 1.0), 1.2 * crossingRate(act, 0.0, 0.3));
    EXPECT_LT(crossingRate(deac, 0.7, 1.0), crossingRate(deac, 0.0, 0.3) / 1.2);
}

} // namespace
