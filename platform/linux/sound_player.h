// The cue player: plays a cue on ALSA's default device on a thread of its own, so that starting
// a cue returns at once, and stops one cue before the next starts. No call of it waits on the
// device for more than a moment: a cue's thread that the device holds is left to it.
#pragma once

#include "platform/shared/wave.h"

#include <memory>

namespace lnx {

class Cue;

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer(); // lets go of the cue that plays without waiting for it
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    SoundPlayer(SoundPlayer&&) = delete;
    SoundPlayer& operator=(SoundPlayer&&) = delete;

    // Stops what is playing, then starts sound. The samples are copied: the caller may release
    // them once this call has returned. A device that is missing, busy or refuses the format
    // gives silence; one that has not played the cue by the end of its length and a short
    // margin has it dropped.
    void play(const shared::PcmSound& sound);
    // Stops what is playing: its thread drops the samples and closes the device, which this
    // waits for a few tens of milliseconds at most, so the next cue finds the device free.
    void stop();
    // Asks what is playing to stop and waits for nothing, for the end of the process.
    void abandon();
    // Returns once the sound that plays has ended, or has been given up at its deadline.
    void waitUntilDone();

private:
    std::shared_ptr<Cue> cue_; // shared with the cue's thread, which outlives it when held
};

} // namespace lnx
