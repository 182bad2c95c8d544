// The cues, played by winmm.
//
// Implemented:
//  [X] sndPlaySoundA: the real call; with SND_MEMORY the image is read in the background from
//      the caller's buffer while the sound plays.
// Not implemented:
//  [ ] a player of our own: winmm's is the one the program is written against.
#include "platform/platform.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform {

bool sndPlaySoundA(const void* image, std::uint32_t flags) {
    return ::sndPlaySoundA(static_cast<LPCSTR>(image), flags) != FALSE;
}

} // namespace platform
