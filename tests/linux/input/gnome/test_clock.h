// Moments of the GNOME path's rules' tests: milliseconds from an hour into the steady clock, so
// that a time a little before the first moment is still a time.
#pragma once

#include <chrono>

namespace gnome_test {

inline std::chrono::steady_clock::time_point ms(double at) {
    return std::chrono::steady_clock::time_point{} + std::chrono::hours(1) +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double, std::milli>(at));
}

} // namespace gnome_test
