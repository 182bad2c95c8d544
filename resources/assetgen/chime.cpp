// The cue synthesis. Each note is a handful of slightly inharmonic partials, the higher ones
// dying away sooner, which is what makes a struck bar or bell sound rather than an organ. Every
// edge is a raised-cosine ramp: a note's strike, and the start and end of the whole cue, so the
// loudspeaker never sees a step (a click).
//
// Only double arithmetic with sin, cos and exp: the same toolchain gives the same bytes on
// every run, which the asset test relies on when it compares a fresh run with the committed
// files.
#include "chime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace assetgen {

namespace {

struct Partial {
    double ratio;        // of the fundamental
    double amplitude;    // relative to the fundamental
    double decaySeconds; // time constant of the exponential decay
};

constexpr std::array partials{
    Partial{1.0, 1.0, 0.32},
    Partial{2.0, 0.30, 0.16},
    Partial{3.01, 0.10, 0.09},
    Partial{4.17, 0.04, 0.05},
};

constexpr double strikeSeconds = 0.006; // a mallet's soft attack, not a hammer's
constexpr double fadeInSeconds = 0.004;
constexpr double fadeOutSeconds = 0.090;

// 0 at the start of the ramp, 1 at its end, with zero slope at both ends.
double raisedCosine(double position) {
    if (position <= 0.0) {
        return 0.0;
    }
    if (position >= 1.0) {
        return 1.0;
    }
    return 0.5 - 0.5 * std::cos(std::numbers::pi * position);
}

double noteAt(const Note& note, double t) {
    const double sinceStrike = t - note.onsetSeconds;
    if (sinceStrike < 0.0) {
        return 0.0;
    }
    double value = 0.0;
    for (const Partial& partial : partials) {
        value += partial.amplitude * std::exp(-sinceStrike / partial.decaySeconds) *
                 std::sin(2.0 * std::numbers::pi * note.frequency * partial.ratio * sinceStrike);
    }
    return value * raisedCosine(sinceStrike / strikeSeconds);
}

// Fades the whole cue in and out, so the first and the last frame are silence.
double edgeEnvelope(std::size_t frame, std::size_t frames) {
    const double rate = sampleRate;
    const double fromStart = static_cast<double>(frame) / rate;
    const double toEnd = static_cast<double>(frames - 1 - frame) / rate;
    return raisedCosine(fromStart / fadeInSeconds) * raisedCosine(toEnd / fadeOutSeconds);
}

std::int16_t toSample(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
}

} // namespace

std::vector<StereoFrame> renderChime(const Chime& chime) {
    if (chime.frames < 2) {
        throw std::invalid_argument("a cue needs at least two frames");
    }
    std::vector<double> left(chime.frames);
    std::vector<double> right(chime.frames);
    for (std::size_t frame = 0; frame < chime.frames; ++frame) {
        const double t = static_cast<double>(frame) / sampleRate;
        const double edge = edgeEnvelope(frame, chime.frames);
        for (const Note& note : chime.notes) {
            // Equal-power panning keeps a note as loud in the middle as at the sides.
            const double angle = (note.pan + 1.0) * std::numbers::pi / 4.0;
            const double value = noteAt(note, t) * edge;
            left[frame] += value * std::cos(angle);
            right[frame] += value * std::sin(angle);
        }
    }

    double peak = 0.0;
    for (std::size_t frame = 0; frame < chime.frames; ++frame) {
        peak = std::max({peak, std::abs(left[frame]), std::abs(right[frame])});
    }
    if (peak == 0.0) {
        throw std::invalid_argument("a cue without notes is silence");
    }
    const double gain = 32767.0 * std::pow(10.0, chime.peakDecibels / 20.0) / peak;

    std::vector<StereoFrame> frames(chime.frames);
    for (std::size_t frame = 0; frame < chime.frames; ++frame) {
        frames[frame] = {toSample(left[frame] * gain), toSample(right[frame] * gain)};
    }
    return frames;
}

} // namespace assetgen
