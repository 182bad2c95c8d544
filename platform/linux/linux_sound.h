// The cue player: plays PCM samples on ALSA's default device on a thread of its own, so that
// starting a cue returns at once, and stops one cue before the next starts.
#pragma once

#include "platform/shared/wave.h"

#include <thread>

namespace lnx {

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer() = default; // the thread's own destructor asks it to stop and joins it
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    SoundPlayer(SoundPlayer&&) = delete;
    SoundPlayer& operator=(SoundPlayer&&) = delete;

    // Stops what is playing, then starts sound. Its samples must stay valid until it has played
    // or until the next play or stop has returned. A device that is missing, busy or refuses the
    // format gives silence.
    void play(const shared::PcmSound& sound);
    // Stops what is playing and returns once the device has let go of the samples.
    void stop();
    // Returns once the sound that plays has ended.
    void waitUntilDone();

private:
    std::jthread thread_;
};

} // namespace lnx
