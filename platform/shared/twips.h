// Twips (1/1440 inch), the unit a form's design gives its sizes in, to pixels of the screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shared {

// At least one pixel, at most what a window system takes; a factor that is not positive (a
// screen whose resolution cannot be read) gives one pixel.
inline int twipsToPixels(std::int32_t twips, float twipsPerPixel) {
    const double pixels = twipsPerPixel > 0 ? std::round(twips / double{twipsPerPixel}) : 1.0;
    return static_cast<int>(std::clamp(pixels, 1.0, 32767.0));
}

} // namespace shared
