// The cue player on ALSA, and sndPlaySoundA on top of it.
//
// Each cue gets a thread that opens the default device, plays the samples straight from the
// caller's image and closes the device again, so nothing holds the sound card between cues.
// The device is opened without blocking (a device another program holds makes the open fail at
// once instead of hanging the cue), then switched to blocking writes of short slices, between
// which the thread looks whether it was asked to stop.
//
// Implemented:
//  [X] sndPlaySoundA: images from memory, asynchronous or not, what shared::parseWave reads.
// Not implemented:
//  [ ] file names and sound aliases, and a default sound: the program plays from memory only.
#include "platform/linux/linux_sound.h"

#include "platform/linux/linux_backend.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include <alsa/asoundlib.h>

namespace lnx {
namespace {

// ALSA reports problems on standard error unless told otherwise; a missing sound card must
// give silence and nothing else.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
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

// Short enough slices that a stop is noticed within a few tens of milliseconds.
constexpr unsigned slicesPerSecond = 50;
constexpr unsigned deviceLatencyMicroseconds = 100'000;
constexpr int maxFailures = 3;

void playOnDevice(const shared::PcmSound& sound, const std::stop_token& stop) {
    snd_pcm_t* opened = nullptr;
    if (snd_pcm_open(&opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return;
    }
    const Pcm pcm(opened);
    if (snd_pcm_nonblock(pcm.get(), 0) < 0 ||
        snd_pcm_set_params(pcm.get(), alsaFormat(sound.bitsPerSample),
                           SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels, sound.sampleRate,
                           1 /* resample if the device needs it */,
                           deviceLatencyMicroseconds) < 0) {
        return;
    }
    const std::size_t frameBytes = std::size_t{sound.channels} * sound.bitsPerSample / 8;
    const std::size_t sliceFrames = std::max<std::size_t>(sound.sampleRate / slicesPerSecond, 1);
    const unsigned char* next = sound.samples.data();
    std::size_t framesLeft = sound.samples.size() / frameBytes;
    int failures = 0;
    while (framesLeft > 0 && !stop.stop_requested()) {
        const auto frames = static_cast<snd_pcm_uframes_t>(std::min(framesLeft, sliceFrames));
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm.get(), next, frames);
        if (written <= 0) {
            // An underrun or a suspended device is recovered from; a device that keeps failing
            // ends this cue rather than keeping the thread busy.
            if (++failures > maxFailures ||
                (written < 0 && snd_pcm_recover(pcm.get(), static_cast<int>(written), 1) < 0)) {
                return;
            }
            continue;
        }
        failures = 0;
        const auto done = static_cast<std::size_t>(written);
        next += done * frameBytes;
        framesLeft -= done;
    }
    if (stop.stop_requested()) {
        snd_pcm_drop(pcm.get());
    } else {
        snd_pcm_drain(pcm.get());
    }
}

} // namespace

SoundPlayer::SoundPlayer() {
    snd_lib_error_set_handler(ignoreAlsaMessage);
}

void SoundPlayer::play(const shared::PcmSound& sound) {
    stop();
    thread_ = std::jthread([sound](const std::stop_token& token) { playOnDevice(sound, token); });
}

void SoundPlayer::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void SoundPlayer::waitUntilDone() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace lnx

namespace platform {

bool sndPlaySoundA(const void* image, std::uint32_t flags) {
    lnx::SoundPlayer& player = lnx::backend().player();
    // Whatever comes next, the sound that plays stops first and lets go of its bytes, so the
    // caller may release them once this call has returned.
    player.stop();
    if (image == nullptr) {
        return true;
    }
    if ((flags & SoundMemory) == 0) {
        return false; // file names and sound aliases: this program plays from memory only
    }
    const auto sound =
        shared::parseWave(shared::waveImage(static_cast<const unsigned char*>(image)));
    if (!sound) {
        return false; // SoundNoDefault or not, there is no system sound to fall back on here
    }
    player.play(*sound);
    if ((flags & SoundAsync) == 0) {
        player.waitUntilDone();
    }
    return true;
}

} // namespace platform
