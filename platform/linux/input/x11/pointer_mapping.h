// Which physical button gives a primary click, from the X server's pointer mapping. Kept apart
// from Xlib so that the rule can be tested on its own.
#pragma once

#include <span>

namespace lnx::input::x11 {

// The physical button to press for a logical (primary) left click, given the server's pointer
// mapping: entry i holds the logical button that physical button i + 1 produces. A left-handed
// mapping ("pointer = 3 2 1") makes it 3. Where no physical button produces button 1, the first
// one is pressed, as with the server's default mapping.
unsigned int physicalButtonFor(unsigned int logical, std::span<const unsigned char> mapping);

} // namespace lnx::input::x11
