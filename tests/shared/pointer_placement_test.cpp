// The one rule of "unmoved" after the program's own placement, which every backend follows: on
// stand-ins for a system that rounds the placement, refuses it, or cannot tell where the pointer
// is.
#include "platform/shared/pointer_placement.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Point;
using shared::PointerPlacement;

std::string text(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// A system that puts the pointer off the point asked for by `off`, and refuses the first
// `refusals` moves, saying so or, as Wine's does, saying they were made. Like Wine's server it
// remembers where it last put the pointer: a placement there is no move, and is not passed on to
// the driver, whatever the driver says of where the pointer really is.
struct System {
    Point pointer{100, 100};
    Point off{};
    int refusals = 0;
    bool refusalSaysMade = false;
    int stopsShort = 0; // moves that end half way (Windows across monitors of different DPI)
    bool blind = false; // cannot tell where the pointer is
    std::optional<Point> believed;
    std::vector<std::string> calls;

    bool place(Point to) {
        calls.push_back("place " + text(to));
        const bool move = !believed || believed->x != to.x || believed->y != to.y;
        believed = to;
        if (!move) {
            return true;
        }
        if (refusals > 0) {
            --refusals;
            return refusalSaysMade;
        }
        pointer = stopsShort-- > 0 ? Point{to.x / 2, to.y / 2} : Point{to.x + off.x, to.y + off.y};
        return true;
    }
    std::optional<Point> readBack() {
        calls.push_back("read");
        if (blind) {
            return std::nullopt;
        }
        return pointer; // the driver's word, which leaves the server's belief as it was
    }
    void pause() { calls.push_back("pause"); }
};

bool placeOn(PointerPlacement& placement, System& system, Point asked) {
    return placement.place(
        asked, [&system](Point to) { return system.place(to); },
        [&system] { return system.readBack(); }, [&system] { system.pause(); });
}

// Where the program asks for the pointer, and what it reads there afterwards.
const Point asked{1280, 627};

TEST(PointerPlacement, TheSystemsRoundingOfThePlacementReadsAsUnmovedAndAnyMoveFromItAsAMove) {
    struct Case {
        const char* what;
        Point off;
    };
    const Case cases[] = {
        {"exact", {0, 0}},
        {"off by one (sway at 175 %)", {-1, -1}},
        {"off by one on one axis", {-1, 0}},
        {"off by two", {2, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        System system;
        system.off = c.off;
        PointerPlacement placement;
        ASSERT_TRUE(placeOn(placement, system, asked));
        EXPECT_EQ(system.calls, (std::vector<std::string>{"place 1280,627", "read"}));
        const Point placed{asked.x + c.off.x, asked.y + c.off.y};
        EXPECT_EQ(text(placement.seen(placed)), "1280,627") << "where the system put it";
        // A real move: a pixel away from where the system put the pointer, in either direction,
        // and, where that was not the point asked for, onto that point itself.
        std::vector<Point> moves{{placed.x + 1, placed.y}, {placed.x, placed.y - 1}, {10, 10}};
        if (text(placed) != text(asked)) {
            moves.push_back(asked);
        }
        for (const Point moved : moves) {
            EXPECT_NE(text(placement.seen(moved)), "1280,627") << "moved to " << text(moved);
        }
        // Two positions never read the same.
        EXPECT_NE(text(placement.seen(Point{placed.x + 1, placed.y})),
                  text(placement.seen(Point{placed.x, placed.y + 1})));
    }
}

TEST(PointerPlacement, APlacementNotMadeIsMadeOnceMoreAfterAPauseAndWithoutItNothingReadsUnmoved) {
    struct Case {
        const char* what;
        int refusals;
        bool refusalSaysMade;
        int stopsShort;
        Point off;
        bool placed;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"refused once, and said so",
         1,
         false,
         0,
         {},
         true,
         {"place 1280,627", "read", "pause", "place 100,100", "place 1280,627", "read"}},
        // Wine: the server takes the first placement for made, so the second goes from where the
        // pointer was read, or the server would pass it on to no one.
        {"refused once without a word (Wine's X11 driver without its grab)",
         1,
         true,
         0,
         {},
         true,
         {"place 1280,627", "read", "pause", "place 100,100", "place 1280,627", "read"}},
        {"refused every time",
         99,
         true,
         0,
         {},
         false,
         {"place 1280,627", "read", "pause", "place 100,100", "place 1280,627", "read"}},
        {"stopped half way once (across monitors of different size or DPI)",
         0,
         false,
         1,
         {},
         true,
         {"place 1280,627", "read", "pause", "place 640,313", "place 1280,627", "read"}},
        {"put three pixels off: no rounding",
         0,
         false,
         0,
         {3, 0},
         false,
         {"place 1280,627", "read", "pause", "place 1283,627", "place 1280,627", "read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        System system;
        system.refusals = c.refusals;
        system.refusalSaysMade = c.refusalSaysMade;
        system.stopsShort = c.stopsShort;
        system.off = c.off;
        PointerPlacement placement;
        EXPECT_EQ(placeOn(placement, system, asked), c.placed);
        EXPECT_EQ(system.calls, c.calls);
        if (c.placed) {
            EXPECT_EQ(text(system.pointer), "1280,627");
            EXPECT_EQ(text(placement.seen(system.pointer)), "1280,627");
        } else {
            // The pointer is where the program did not put it: that reads as itself, a move.
            EXPECT_EQ(text(placement.seen(system.pointer)), text(system.pointer));
            EXPECT_EQ(text(placement.seen(asked)), "1280,627");
        }
    }
}

TEST(PointerPlacement, ASystemThatCannotTellWhereThePointerIsLeavesTheReadingsAsTheyAre) {
    System system;
    system.blind = true;
    PointerPlacement placement;
    EXPECT_TRUE(placeOn(placement, system, asked));
    EXPECT_EQ(system.calls, (std::vector<std::string>{"place 1280,627", "read"}));
    EXPECT_EQ(text(placement.seen(asked)), "1280,627");
    EXPECT_EQ(text(placement.seen(Point{1279, 626})), "1279,626");
}

TEST(PointerPlacement, ANewPlacementTakesANewReference) {
    System system;
    system.off = {-1, -1};
    PointerPlacement placement;
    ASSERT_TRUE(placeOn(placement, system, asked));
    system.off = {};
    ASSERT_TRUE(placeOn(placement, system, Point{500, 400}));
    EXPECT_EQ(text(placement.seen(Point{500, 400})), "500,400");
    EXPECT_EQ(text(placement.seen(Point{1279, 626})), "1279,626");
}

} // namespace
