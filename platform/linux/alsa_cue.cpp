// One cue on ALSA's default device, driven without blocking.
//
// On the desktops users have, the default device is a sound server's (PipeWire's, through
// pipewire-alsa) and it can take samples without ever playing them: with no output at that
// moment a blocking write waits for ever, and so does a drain. So the device is opened and kept
// in non-blocking mode, the samples are written as the device makes room, and the end of the
// cue is awaited by the device's own delay rather than by snd_pcm_drain, whose wait no stop can
// cut short (PipeWire's drain waits inside the plugin whatever the mode). Every wait is a poll
// on the device and the cue's stop, bounded by the cue's deadline.
#include "platform/linux/alsa_cue.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <span>
#include <sys/eventfd.h>
#include <unistd.h>

#include <alsa/asoundlib.h>

namespace lnx {
namespace {

using Clock = std::chrono::steady_clock;

struct PcmCloser {
    // A device may block in its close; only the cue's own thread waits for it.
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

snd_pcm_format_t alsaFormat(std::uint16_t bitsPerSample) {
    switch (bitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

// Half a second of samples in the device at once, much of a cue: a busy machine that holds this
// thread up for a while must not let the device run dry mid-cue, which is heard as a gap or a
// cut (seen once on two busy cores with a tenth of a second: the activation cue 48 ms short).
constexpr unsigned deviceLatencyMicroseconds = 500'000;
// An underrun or a suspended device is recovered from; a device that keeps failing ends the cue
// rather than keeping the thread busy.
constexpr int maxFailures = 3;
// A device that says it has room and then takes nothing would make a busy loop of the writes.
constexpr int maxEmptyWakes = 100;
// A sound server's device has one descriptor to poll, a card's a few.
constexpr int maxDescriptors = 8;
// While the last samples play, the delay is looked at again at least this often.
constexpr std::chrono::milliseconds longestDelayWait{20};

// The device with the cue's stop and deadline: the waits of one cue.
class Device {
public:
    Device(snd_pcm_t* pcm, const CueStop& stop, Clock::time_point deadline)
        : pcm_(pcm)
        , stop_(&stop)
        , deadline_(deadline) {}

    // Writes every frame as the device makes room; false if the cue ends first (a stop, the
    // deadline, a device that fails).
    bool writeAll(const shared::PcmSound& sound) {
        const std::size_t frameBytes = std::size_t{sound.channels} * sound.bitsPerSample / 8;
        const unsigned char* next = sound.samples.data();
        std::size_t framesLeft = sound.samples.size() / frameBytes;
        int failures = 0;
        int emptyWakes = 0;
        while (framesLeft > 0) {
            if (stop_->raised() || Clock::now() >= deadline_) {
                return false;
            }
            const snd_pcm_sframes_t written =
                snd_pcm_writei(pcm_, next, static_cast<snd_pcm_uframes_t>(framesLeft));
            if (written > 0) {
                failures = emptyWakes = 0;
                const auto done = static_cast<std::size_t>(written);
                next += done * frameBytes;
                framesLeft -= done;
            } else if (written == -EAGAIN || written == 0) {
                if (++emptyWakes > maxEmptyWakes || !waitForRoom()) {
                    return false;
                }
            } else if (++failures > maxFailures ||
                       snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
                return false;
            }
        }
        return true;
    }

    // Waits until the device has played what it was given, by its delay; returns early on a
    // stop or at the deadline.
    void waitUntilPlayed(unsigned sampleRate) {
        // Fewer frames than the start threshold leave the device waiting for more.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
            snd_pcm_start(pcm_);
        }
        for (;;) {
            snd_pcm_sframes_t delay = 0;
            // An error here is the device run dry (an underrun): all of it has played.
            if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 ||
                delay <= 0) {
                return;
            }
            const auto playing = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::duration<double>(static_cast<double>(delay) / sampleRate));
            if (!pause(std::clamp(playing, std::chrono::milliseconds{1}, longestDelayWait))) {
                return;
            }
        }
    }

private:
    // Waits until the device can take more samples; false on a stop or at the deadline.
    bool waitForRoom() {
        if (count_ == 0) {
            const int count = snd_pcm_poll_descriptors_count(pcm_);
            if (count <= 0 || count > maxDescriptors ||
                snd_pcm_poll_descriptors(pcm_, fds_.data(), static_cast<unsigned>(count)) !=
                    count) {
                return false;
            }
            count_ = static_cast<unsigned>(count);
        }
        // The stop's descriptor goes last.
        const std::span fds(fds_.data(), count_ + 1);
        fds.back() = {stop_->fd(), POLLIN, 0};
        for (;;) {
            if (!poll(fds, untilDeadline())) {
                return false;
            }
            unsigned short events = 0;
            if (snd_pcm_poll_descriptors_revents(pcm_, fds.data(), count_, &events) < 0) {
                return false;
            }
            // An error is for the next write to report.
            if ((events & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0) {
                return true;
            }
        }
    }

    // Waits for the stop for as long as asked, or until the deadline; false on either.
    bool pause(std::chrono::milliseconds wait) {
        std::array<pollfd, 1> stop{{{stop_->fd(), POLLIN, 0}}};
        return poll(stop, std::min(wait, untilDeadline())) && Clock::now() < deadline_;
    }

    [[nodiscard]] std::chrono::milliseconds untilDeadline() const {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()),
                        std::chrono::milliseconds{0});
    }

    // One poll of fds, the last being the stop's; false if the stop was raised, or if the wait
    // ran out on anything but a pause's own time.
    bool poll(std::span<pollfd> fds, std::chrono::milliseconds wait) {
        for (pollfd& fd : fds) {
            fd.revents = 0;
        }
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        if (ready < 0) {
            return errno == EINTR && !stop_->raised();
        }
        if (stop_->raised() || fds.back().revents != 0) {
            return false;
        }
        return ready > 0 || fds.size() == 1;
    }

    snd_pcm_t* pcm_;
    const CueStop* stop_;
    Clock::time_point deadline_;
    // The device's descriptors, then the stop's: no allocation, nothing that could throw on
    // the cue's thread.
    std::array<pollfd, maxDescriptors + 1> fds_{};
    unsigned count_ = 0;
};

} // namespace

CueStop::CueStop()
    : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CueStop::~CueStop() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void CueStop::raise() {
    raised_.store(true);
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
    }
}

void playOnDefaultDevice(const shared::PcmSound& sound, const CueStop& stop,
                         Clock::time_point deadline) {
    if (!stop.usable()) {
        return;
    }
    snd_pcm_t* opened = nullptr;
    // Without blocking: a device another program holds makes the open fail at once.
    if (snd_pcm_open(&opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return;
    }
    const Pcm pcm(opened);
    if (stop.raised() ||
        snd_pcm_set_params(pcm.get(), alsaFormat(sound.bitsPerSample),
                           SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels, sound.sampleRate,
                           1 /* resample if the device needs it */,
                           deviceLatencyMicroseconds) < 0) {
        return;
    }
    Device device(pcm.get(), stop, deadline);
    if (device.writeAll(sound)) {
        device.waitUntilPlayed(sound.sampleRate);
    }
    // What has not played by now is not waited for.
    snd_pcm_drop(pcm.get());
}

} // namespace lnx
