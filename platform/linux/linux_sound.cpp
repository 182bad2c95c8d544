// sndPlaySoundA on the backend's cue player (sound_player.h).
//
// Implemented:
//  [X] sndPlaySoundA: images from memory, asynchronous or not, what shared::parseWave reads.
// Not implemented:
//  [ ] file names and sound aliases, and a default sound: the program plays from memory only.
#include "platform/linux/linux_backend.h"
#include "platform/platform.h"
#include "platform/shared/wave.h"

namespace platform {

bool sndPlaySoundA(const void* image, std::uint32_t flags) {
    lnx::SoundPlayer& player = lnx::backend().player();
    // Whatever comes next, the sound that plays stops first: the caller may release its bytes
    // once this call has returned.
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
