// Which physical button makes a primary click under the user's pointer mapping.
#include "platform/linux/input/x11/pointer_mapping.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Mapping = std::vector<unsigned char>;

// The mapping is indexed by physical button less one and holds the logical button each one gives;
// 0 gives none.
struct ButtonCase {
    const char* what;
    Mapping mapping;
    unsigned int physical;
};

// In {0, 2, 3, 4, 5, 6, 7, 1} the logical button 1 stands at index 7, so the physical button is 8.
// Where no entry is 1, the answer falls back to 1.
TEST(PrimaryButton, IsThePhysicalButtonMappedToTheLogicalLeft) {
    const ButtonCase cases[] = {
        {"the server's default", {1, 2, 3, 4, 5, 6, 7}, 1},
        {"left-handed (pointer = 3 2 1)", {3, 2, 1, 4, 5, 6, 7}, 3},
        {"a left-handed two-button mouse", {2, 1}, 2},
        {"the primary button moved to a side button", {0, 2, 3, 4, 5, 6, 7, 1}, 8},
        {"two physical buttons give a primary click: the first", {1, 2, 1}, 1},
        {"no physical button gives one: the first button", {0, 2, 3}, 1},
        {"no mapping at all", {}, 1},
    };
    for (const ButtonCase& c : cases) {
        EXPECT_EQ(lnx::input::x11::physicalButtonFor(1, c.mapping), c.physical) << c.what;
    }
}

} // namespace
