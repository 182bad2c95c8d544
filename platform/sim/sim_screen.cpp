// The primary screen on the simulated desktop.
//
// Implemented:
//  [X] screenWidthTwips, screenHeightTwips, twipsPerPixelX, twipsPerPixelY: from the world.
// Not implemented:
//  [ ] more than the primary monitor: other monitors only widen the desktop the pointer can reach.
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <string>

namespace platform {

using sim::detail::state;

float screenWidthTwips() {
    auto& s = state();
    const float twips = static_cast<float>(s.world.screen.width) * s.world.twipsPerPixelX;
    s.call("Screen.Width", std::to_string(twips));
    return twips;
}

float screenHeightTwips() {
    auto& s = state();
    const float twips = static_cast<float>(s.world.screen.height) * s.world.twipsPerPixelY;
    s.call("Screen.Height", std::to_string(twips));
    return twips;
}

float twipsPerPixelX() {
    auto& s = state();
    s.call("Screen.TwipsPerPixelX", std::to_string(s.world.twipsPerPixelX));
    return s.world.twipsPerPixelX;
}

float twipsPerPixelY() {
    auto& s = state();
    s.call("Screen.TwipsPerPixelY", std::to_string(s.world.twipsPerPixelY));
    return s.world.twipsPerPixelY;
}

} // namespace platform
