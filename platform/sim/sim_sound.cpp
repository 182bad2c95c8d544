// The cue player on the simulated desktop.
//
// Implemented:
//  [X] sndPlaySoundA: what the real players play (shared::parseWave), for as long as it lasts in
//      virtual time; the image is checked at the end to be the bytes it started with.
// Not implemented:
//  [ ] sound: nothing is heard, and file names or aliases are never played.
#include "platform/platform.h"
#include "platform/shared/wave.h"
#include "platform/sim/sim_state.h"

#include <span>
#include <string>
#include <vector>

namespace platform {

using sim::detail::state;

bool sndPlaySoundA(const void* image, std::uint32_t flags) {
    auto& s = state();
    // Whatever plays is stopped first; its bytes are still the caller's until this returns.
    s.endCue("cue stopped");
    const std::string flagText = "flags=" + std::to_string(flags);
    if (image == nullptr) {
        s.call("sndPlaySoundA", "null " + flagText);
        s.trace.sounds.push_back({s.now, true, {}});
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(image);
    // The player knows the image's length only from its header, and reads all of it; it plays
    // what the real players play (shared::parseWave), and nothing else.
    const std::span<const unsigned char> whole =
        (flags & SoundMemory) != 0 ? shared::waveImage(bytes) : std::span<const unsigned char>{};
    std::vector<unsigned char> copy(whole.begin(), whole.end());
    const auto sound = shared::parseWave(copy);
    s.call("sndPlaySoundA",
           (sound ? std::to_string(copy.size()) + " bytes " : "unplayable ") + flagText);
    s.trace.sounds.push_back({s.now, false, copy});
    if (!sound) {
        return false;
    }
    const double seconds = shared::playingSeconds(*sound);
    s.cue = sim::detail::PlayingCue{bytes, std::move(copy), s.now + seconds};
    return true;
}

} // namespace platform
