// The win32 backend's input rules, with stand-ins for user32: the primary button under the
// buttons-swapped setting. (The pointer's placement follows the rule every backend shares,
// tests/shared.)
#include "platform/win32/win32_input_rules.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using win32::leftDown, win32::leftUp, win32::rightDown, win32::rightUp;

TEST(Win32PrimaryButton, SwapsLeftAndRightOnlyWhileTheButtonsAreSwapped) {
    constexpr std::uint32_t move = 0x0001;
    constexpr std::uint32_t absolute = 0x8000;
    struct Case {
        std::uint32_t flags;
        bool swapped;
        std::uint32_t sent;
    };
    const Case cases[] = {
        {leftDown, false, leftDown},
        {leftUp, false, leftUp},
        {leftDown, true, rightDown},
        {leftUp, true, rightUp},
        {rightDown, true, leftDown},
        {leftDown | leftUp, true, rightDown | rightUp},
        {move | absolute | leftDown, true, move | absolute | rightDown},
        {move, true, move},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::primaryButtonFlags(c.flags, c.swapped), c.sent)
            << "flags " << c.flags << (c.swapped ? " swapped" : "");
    }
}

} // namespace
