// One cue played on ALSA's default device, in a time it cannot overrun: the device is driven
// without blocking, and every wait on it is a poll that also watches the cue's stop and its
// deadline. So the thread that plays it returns soon after a stop, and at the latest at the
// deadline, with the samples dropped and the device closed; only a device that blocks inside
// ALSA's own calls (in its open or its close) can hold the thread longer.
#pragma once

#include "platform/shared/wave.h"

#include <atomic>
#include <chrono>

namespace lnx {

// A stop that a thread waiting in poll() sees at once: an eventfd, readable once raised.
class CueStop {
public:
    CueStop();
    ~CueStop();
    CueStop(const CueStop&) = delete;
    CueStop& operator=(const CueStop&) = delete;
    CueStop(CueStop&&) = delete;
    CueStop& operator=(CueStop&&) = delete;

    // Whether a stop can be told at all (an eventfd could be made).
    [[nodiscard]] bool usable() const { return fd_ >= 0; }
    void raise();
    [[nodiscard]] bool raised() const { return raised_.load(); }
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
    std::atomic<bool> raised_{false};
};

// Plays sound on the default device until it has played, stop is raised or deadline passes,
// whichever comes first. A device that is missing, busy, refuses the format or keeps failing
// gives silence.
void playOnDefaultDevice(const shared::PcmSound& sound, const CueStop& stop,
                         std::chrono::steady_clock::time_point deadline);

} // namespace lnx
