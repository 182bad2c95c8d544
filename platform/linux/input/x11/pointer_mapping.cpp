/*
 * Searches the pointer mapping from the front, so the lowest physical button wins when several
 * match.
 */
#include "platform/linux/input/x11/pointer_mapping.h"

#include <algorithm>

namespace lnx::input::x11 {

unsigned int physicalButtonFor(unsigned int logical, std::span<const unsigned char> mapping) {
    const auto found = std::ranges::find(mapping, logical);
    if (found == mapping.end()) {
        // An empty mapping ends here too.
        return 1;
    }
    return static_cast<unsigned int>(found - mapping.begin()) + 1;
}

} // namespace lnx::input::x11
