// The pointer procedures and the pause, on the simulated desktop.
#include "modules/PauseBas.h"
#include "modules/ZempsMouseModule.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "runtime/controls.h"
#include "trace_match.h"

#include <gtest/gtest.h>

namespace {

using namespace ZempsMouseModule;

TEST(Mouse, ClickIsOnePressThenOneReleaseWhereThePointerIsAndMovesNothing) {
    sim::World world;
    world.pointer = {321, 654};
    sim::Session session(world);
    const auto trace = session.run([] { MouseClick(); });
    ASSERT_EQ(trace.select("mouse_event").size(), 2U) << trace;
    EXPECT_TRUE(containsInOrder(trace, clickAt("321,654")));
    EXPECT_EQ(trace.rows.size(), 2U) << trace; // back to back: nothing between them
    EXPECT_EQ(session.pointer().x, 321);
    EXPECT_EQ(session.pointer().y, 654);
}

TEST(Mouse, CoordinatesPassThroughUnchangedInBothDirections) {
    const platform::Point points[] = {{-1280, -300}, {-1, 0},      {0, -1},
                                      {0, 0},        {1919, 1079}, {3839, 2159}};
    for (const platform::Point p : points) {
        sim::World world;
        world.desktop = sim::Rect{-1920, -1080, 3840, 2160};
        sim::Session session(world);
        std::int32_t x = 0;
        std::int32_t y = 0;
        session.run([&] {
            SetMousePos(p.x, p.y);
            x = GetMouseX();
            y = GetMouseY();
        });
        EXPECT_EQ(x, p.x);
        EXPECT_EQ(y, p.y);
    }
}

TEST(Mouse, ARefusedReadGivesZeroAndNoError) {
    sim::World world;
    world.pointer = {960, 470};
    world.refusePointerReadsFrom(0);
    sim::Session session(world);
    std::int32_t x = -1;
    std::int32_t y = -1;
    const auto trace = session.run([&] {
        x = GetMouseX();
        y = GetMouseY();
    });
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(trace.select("GetCursorPos").size(), 2U) << trace; // one read each, no retry
}

TEST(Mouse, XAndYAreTwoReadsOfTheirOwn) {
    // A move between the two reads pairs the earlier x with the later y.
    sim::World world;
    world.pointer = {10, 20};
    world.movePointerAt(1.0, {30, 40});
    sim::Session session(world);
    std::int32_t x = 0;
    std::int32_t y = 0;
    session.run([&] {
        x = GetMouseX();
        platform::waitForEvents(2.0);
        y = GetMouseY();
    });
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 40);
}

TEST(Pause, ZeroOrLessReturnsAtOnceWithoutDispatching) {
    for (const double seconds : {0.0, -0.0, -1.0, -1e9}) {
        sim::Session session(sim::World{});
        const auto trace = session.run([&] { PauseBas::Pause(seconds); });
        EXPECT_TRUE(trace.select("DoEvents").empty()) << seconds << '\n' << trace;
        EXPECT_TRUE(trace.select("Wait").empty()) << seconds << '\n' << trace;
        EXPECT_EQ(trace.endTime, 0.0);
    }
}

TEST(Pause, ReturnsNoEarlierThanAskedAndDispatchesMeanwhile) {
    const struct {
        double seconds;
        int ticks; // due every 0.4 s, strictly inside the pause
    } cases[] = {{0.001, 0}, {1.0, 2}, {1.5, 3}, {5.0, 12}};
    for (const auto [seconds, expectedTicks] : cases) {
        // Waits that wake early must not shorten the pause either.
        for (const double maxWait : {sim::never, 0.3}) {
            sim::World world;
            world.wakeWaitsEarly(maxWait);
            sim::Session session(world);
            platform::Timer timer(400);
            int ticks = 0;
            timer.onTick = [&] { ++ticks; };
            double returnedAt = 0;
            session.run([&] {
                timer.setEnabled(true);
                PauseBas::Pause(seconds);
                returnedAt = session.now();
            });
            EXPECT_GE(returnedAt, seconds);
            EXPECT_LT(returnedAt, seconds + 1e-9);
            EXPECT_EQ(ticks, expectedTicks) << seconds;
        }
    }
}

TEST(Pause, AModalBoxInANestedHandlerHoldsThePause) {
    // A 2 s pause; at 1 s a tick opens a box that stays 3 s. The pause goes on only after the
    // box is closed (at 4 s), its time counted as elapsed, so it returns then.
    sim::World world;
    world.dismissBoxAfter(3.0);
    sim::Session session(world);
    platform::Timer timer(1000);
    timer.onTick = [&] {
        timer.setEnabled(false);
        platform::messageBox("held", platform::MessageBoxInformation, "Verrimot");
    };
    double returnedAt = 0;
    const auto trace = session.run([&] {
        timer.setEnabled(true);
        PauseBas::Pause(2.0);
        returnedAt = session.now();
    });
    EXPECT_DOUBLE_EQ(returnedAt, 4.0) << trace;
}

TEST(Pause, NestedPausesKeepTheirOwnStart) {
    // Outer 2 s pause; a tick at 0.5 s runs a 3 s pause of its own. The inner one returns at
    // 3.5 s, and the outer one, whose time has passed meanwhile, right after it.
    sim::Session session(sim::World{});
    platform::Timer timer(500);
    double innerReturnedAt = 0;
    timer.onTick = [&] {
        timer.setEnabled(false);
        PauseBas::Pause(3.0);
        innerReturnedAt = session.now();
    };
    double outerReturnedAt = 0;
    session.run([&] {
        timer.setEnabled(true);
        PauseBas::Pause(2.0);
        outerReturnedAt = session.now();
    });
    EXPECT_DOUBLE_EQ(innerReturnedAt, 3.5);
    EXPECT_DOUBLE_EQ(outerReturnedAt, 3.5);
}

} // namespace
