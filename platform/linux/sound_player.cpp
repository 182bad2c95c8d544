// The cue player on ALSA (see sound_player.h).
//
// Each cue gets a thread that opens the default device, plays a copy of the samples and closes
// the device again, so nothing holds the sound card between cues. The thread is never joined:
// the cue's samples, its stop and its end belong to the cue, which the thread shares, so a
// thread that a device holds in its open or its close (a sound server that does not answer)
// can be left there, and the player, the next cue and the end of the process go on without it.
// The thread plays within the cue's length and a margin (alsa_cue.h), and a stop ends it at
// once.
#include "platform/linux/sound_player.h"

#include "platform/linux/alsa_cue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>

namespace lnx {

using Clock = std::chrono::steady_clock;

namespace {

// ALSA reports problems on standard error unless told otherwise; a missing sound card must
// give silence and nothing else.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Room beyond a cue's own length for a sound server's buffers and its start.
constexpr std::chrono::milliseconds deadlineMargin{500};
// How long a stop waits for the device to be let go before the next cue opens it.
constexpr std::chrono::milliseconds stopWait{40};

} // namespace

// One cue: its own copy of the samples, its stop, and whether its thread is done with the
// device.
class Cue {
public:
    explicit Cue(const shared::PcmSound& sound)
        : bytes_(sound.samples.begin(), sound.samples.end())
        , sound_(sound)
        , deadline_(Clock::now() +
                    std::chrono::ceil<std::chrono::milliseconds>(
                        std::chrono::duration<double>(shared::playingSeconds(sound))) +
                    deadlineMargin) {
        sound_.samples = bytes_;
    }

    void play() {
        playOnDefaultDevice(sound_, stop_, deadline_);
        const std::lock_guard lock(mutex_);
        done_ = true;
        ended_.notify_all();
    }

    void stop() { stop_.raise(); }

    // Waits until the thread is done with the device, or until the time given.
    void waitUntilDone(Clock::time_point until) {
        std::unique_lock lock(mutex_);
        ended_.wait_until(lock, until, [this] { return done_; });
    }

    [[nodiscard]] Clock::time_point deadline() const { return deadline_; }

private:
    std::vector<unsigned char> bytes_;
    shared::PcmSound sound_; // its samples are bytes_
    Clock::time_point deadline_;
    CueStop stop_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
};

SoundPlayer::SoundPlayer() {
    snd_lib_error_set_handler(ignoreAlsaMessage);
}

SoundPlayer::~SoundPlayer() {
    abandon();
}

void SoundPlayer::play(const shared::PcmSound& sound) {
    stop();
    auto cue = std::make_shared<Cue>(sound);
    try {
        std::thread([cue] { cue->play(); }).detach();
    } catch (const std::system_error&) {
        return; // no thread to play it on: silence
    }
    cue_ = std::move(cue);
}

void SoundPlayer::stop() {
    if (cue_) {
        cue_->stop();
        cue_->waitUntilDone(Clock::now() + stopWait);
        cue_.reset();
    }
}

void SoundPlayer::abandon() {
    if (cue_) {
        cue_->stop();
        cue_.reset();
    }
}

void SoundPlayer::waitUntilDone() {
    if (cue_) {
        // A device that holds the thread past the deadline is not waited for.
        cue_->waitUntilDone(cue_->deadline() + stopWait);
    }
}

} // namespace lnx
