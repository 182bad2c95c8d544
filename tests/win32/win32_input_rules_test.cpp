// The win32 backend's input rules, with stand-ins for user32: the primary button under the
// buttons-swapped setting, and a pointer move that stops short of its target.
#include "platform/win32/win32_input_rules.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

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

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A desktop whose first move stops short of its target, as one across monitors of different
// size or DPI can.
struct Desktop {
    Point pointer{};
    int stopsShort = 0;
    bool refuses = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> moves{};

    bool set(std::int32_t x, std::int32_t y) {
        moves.emplace_back(x, y);
        if (refuses) {
            return false;
        }
        pointer = stopsShort-- > 0 ? Point{x / 2, y / 2} : Point{x, y};
        return true;
    }
    bool get(Point& at) const {
        at = pointer;
        return true;
    }
};

bool place(Desktop& desktop, std::int32_t x, std::int32_t y) {
    return win32::placePointer<Point>(
        x, y, [&](std::int32_t toX, std::int32_t toY) { return desktop.set(toX, toY); },
        [&](Point& at) { return desktop.get(at); });
}

TEST(Win32PlacePointer, SetsOnceMoreOnlyWhenTheFirstMoveStoppedShort) {
    Desktop landing;
    EXPECT_TRUE(place(landing, 2880, 940));
    EXPECT_EQ(landing.moves.size(), 1U);

    Desktop shortOnce{.stopsShort = 1};
    EXPECT_TRUE(place(shortOnce, 2880, 940));
    EXPECT_EQ(shortOnce.moves.size(), 2U);
    EXPECT_EQ(shortOnce.pointer.x, 2880);
    EXPECT_EQ(shortOnce.pointer.y, 940);

    // Nothing is retried for ever: a pointer that will not get there stays where it stopped.
    Desktop shortAlways{.stopsShort = 100};
    EXPECT_TRUE(place(shortAlways, 2880, 940));
    EXPECT_EQ(shortAlways.moves.size(), 2U);

    Desktop refusing{.refuses = true};
    EXPECT_FALSE(place(refusing, 2880, 940));
    EXPECT_EQ(refusing.moves.size(), 1U);
}

} // namespace
