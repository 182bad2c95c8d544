// Synthesizes the cues: a few bell-like notes struck one after another, mixed to stereo and
// faded in and out so the sound starts and ends at silence.
#pragma once

#include "wave_image.h"

#include <cstddef>
#include <span>
#include <vector>

namespace assetgen {

struct Note {
    double frequency;    // Hz, of the fundamental
    double onsetSeconds; // when the note is struck
    double pan;          // -1 full left ... 1 full right
};

struct Chime {
    std::span<const Note> notes;
    std::size_t frames;  // length of the cue in sample frames
    double peakDecibels; // level of the loudest sample, relative to full scale
};

std::vector<StereoFrame> renderChime(const Chime& chime);

} // namespace assetgen
