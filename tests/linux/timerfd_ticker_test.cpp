// The Linux backend's timers (Ticker, timerfd_ticker.h; Alarm, timerfd_alarm.h) and pauses on
// FLTK's real loop while the wall clock steps, as NTP steps it after a resume or a user sets it
// by hand.
//
// Stepping the real clock needs privileges, so the wall clock FLTK reads is faked here: this
// executable defines gettimeofday, which FLTK 1.3 measures its timeouts with, and that
// definition is the one FLTK's calls reach (FLTK linked in, or bound at load time to the
// executable's symbol first). The fake adds an offset to the real wall clock; the tests step
// it. FltkTimeouts shows the stand-in bites: FLTK's own timeouts do go wrong under it.
// Times here are CLOCK_MONOTONIC, which nothing fakes; no X display is needed.
#include "modules/PauseBas.h"
#include "platform/linux/timerfd_alarm.h"
#include "platform/linux/timerfd_ticker.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/time.h>
#include <time.h>
#include <vector>

#include <FL/Fl.H>

namespace {

std::int64_t wallOffsetSeconds = 0;

} // namespace

extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict) noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec + static_cast<time_t>(wallOffsetSeconds);
    tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return 0;
}

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::int64_t hour = 3600;

void nothing(void*) {}
// How late a tick may come on a machine other builds share. Early is never allowed: a timer on
// the monotonic clock cannot fire before its due time, and a wall-clock step forward makes
// FLTK's own timeouts do exactly that.
constexpr Ms late{80.0};
// The ticks' interval, long beside that.
constexpr std::chrono::milliseconds period{200};
constexpr double periodMs = 200.0;

class WallClock : public ::testing::Test {
protected:
    void TearDown() override { wallOffsetSeconds = 0; }

    // Runs FLTK's loop until done() or the time limit.
    template <class Done>
    static void runLoop(Done done, Clock::duration limit = 5s) {
        const auto until = Clock::now() + limit;
        while (!done() && Clock::now() < until) {
            Fl::wait(0.5);
        }
    }
};

// Milliseconds of each tick after start.
std::vector<double> since(Clock::time_point start, const std::vector<Clock::time_point>& at) {
    std::vector<double> out;
    for (const auto t : at) {
        out.push_back(Ms(t - start).count());
    }
    return out;
}

TEST_F(WallClock, FltkTimeoutsFollowTheWallClock) {
    // Without this the ticker tests below could pass against a fake FLTK never reads.
    std::optional<Clock::time_point> fired;
    const auto start = Clock::now();
    Fl::add_timeout(
        1.0,
        [](void* data) { *static_cast<std::optional<Clock::time_point>*>(data) = Clock::now(); },
        &fired);
    wallOffsetSeconds += hour;
    runLoop([&] { return fired.has_value(); });
    ASSERT_TRUE(fired.has_value());
    EXPECT_LT(Ms(*fired - start).count(), 500.0)
        << "a one-second FLTK timeout should fire at once when the wall clock steps an hour on";
}

TEST_F(WallClock, TicksStayOnTheMonotonicScheduleWhileTheWallClockSteps) {
    std::vector<Clock::time_point> ticks;
    const auto before = Clock::now();
    lnx::Ticker ticker(period, [&] {
        ticks.push_back(Clock::now());
        // An hour on after the third tick, two hours back after the sixth.
        if (ticks.size() == 3) {
            wallOffsetSeconds += hour;
        } else if (ticks.size() == 6) {
            wallOffsetSeconds -= 2 * hour;
        }
    });
    const auto after = Clock::now();
    runLoop([&] { return ticks.size() >= 10; }, 10s);
    ASSERT_EQ(ticks.size(), 10u);
    const std::vector<double> at = since(before, ticks);
    const double slack = Ms(after - before).count();
    for (std::size_t i = 0; i < at.size(); ++i) {
        const double due = periodMs * static_cast<double>(i + 1);
        EXPECT_GE(at[i], due) << "tick " << i + 1 << " came early";
        EXPECT_LE(at[i], due + slack + late.count()) << "tick " << i + 1 << " came late";
    }
    EXPECT_EQ(ticker.delivered(), 10);
}

TEST_F(WallClock, ALateTickIsDeliveredOnceAndTheNextOneStaysOnSchedule) {
    // Tick 2's handler holds the thread across the due times of ticks 3, 4 and 5: they come as
    // one tick when it lets go, and tick 6 at its own due time, as a window system's timer does.
    constexpr auto hold = 3 * period + period / 2;
    std::vector<Clock::time_point> ticks;
    const auto start = Clock::now();
    lnx::Ticker ticker(period, [&] {
        ticks.push_back(Clock::now());
        if (ticks.size() == 2) {
            wallOffsetSeconds += hour;
            const auto until = ticks.back() + hold;
            while (Clock::now() < until) {
                // Holding the thread, as a busy handler would; no loop runs meanwhile.
            }
        }
    });
    runLoop([&] { return ticks.size() >= 5; });
    ASSERT_EQ(ticks.size(), 5u);
    const std::vector<double> at = since(start, ticks);
    const double released = at[1] + Ms(hold).count();
    EXPECT_GE(at[2], released) << "the merged tick came while the thread was held";
    EXPECT_LE(at[2], released + late.count()) << "the merged tick did not come when let go";
    EXPECT_LT(at[2], 6 * periodMs) << "ticks were due during the hold: none may wait for tick 6";
    // Ticks 3 to 5 merged into one: the next two are ticks 6 and 7, on the schedule.
    EXPECT_GE(at[3], 6 * periodMs);
    EXPECT_LE(at[3], 6 * periodMs + late.count());
    EXPECT_GE(at[4], 7 * periodMs);
    EXPECT_LE(at[4], 7 * periodMs + late.count());
}

TEST_F(WallClock, TicksDueDuringANestedLoopAreDeliveredInsideIt) {
    // A modal box runs a nested loop inside the tick's handler; ticks keep coming in there.
    std::vector<Clock::time_point> ticks;
    const auto start = Clock::now();
    lnx::Ticker ticker(period, [&] {
        ticks.push_back(Clock::now());
        if (ticks.size() == 1) {
            runLoop([&] { return ticks.size() >= 4; });
        }
    });
    runLoop([&] { return ticks.size() >= 4; });
    ASSERT_EQ(ticks.size(), 4u);
    const std::vector<double> at = since(start, ticks);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], periodMs * static_cast<double>(i + 1)) << "tick " << i + 1;
        EXPECT_LE(at[i], periodMs * static_cast<double>(i + 1) + late.count()) << "tick " << i + 1;
    }
}

TEST_F(WallClock, AHandlerMayRestartOrStopItsOwnTicker) {
    std::vector<Clock::time_point> ticks;
    std::optional<Clock::time_point> restarted;
    std::unique_ptr<lnx::Ticker> ticker;
    ticker = std::make_unique<lnx::Ticker>(period / 2, [&] {
        ticks.push_back(Clock::now());
        if (ticks.size() == 2) {
            // Re-armed from inside a tick: the next one comes one new interval later. The time is
            // read before the restart, which counts from a moment no earlier than this.
            restarted = Clock::now();
            ticker->restart(period);
        } else if (ticks.size() == 3) {
            ticker.reset(); // stopped from inside its own tick
        }
    });
    runLoop([&] { return ticker == nullptr; });
    ASSERT_EQ(ticks.size(), 3u);
    ASSERT_TRUE(restarted.has_value());
    EXPECT_GE(Ms(ticks[2] - *restarted).count(), periodMs);
    EXPECT_LE(Ms(ticks[2] - *restarted).count(), periodMs + late.count());
    // Nothing more comes from the stopped ticker.
    const auto until = Clock::now() + 2 * period;
    while (Clock::now() < until) {
        Fl::wait(0.05);
    }
    EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(WallClock, AnAlarmRingsOnceAtTheLastTimeSetWhileTheWallClockSteps) {
    // Set, moved later, cleared and set again from its own handler, as GNOME's path sets its
    // looks; the wall clock steps an hour on meanwhile, which would bring an FLTK timeout on.
    std::vector<Clock::time_point> rings;
    const auto start = Clock::now();
    std::optional<lnx::Alarm> alarm;
    alarm.emplace([&] {
        rings.push_back(Clock::now());
        if (rings.size() == 1) {
            alarm->setAt(rings.back() + period);
        }
    });
    alarm->setAt(start + period);
    alarm->setAt(start + period); // the same time again: still one ring
    alarm->setAt(start + 2 * period);
    wallOffsetSeconds += hour;
    runLoop([&] { return rings.size() >= 2; });
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_GE(Ms(rings[0] - start).count(), 2 * periodMs) << "rang at the time it was moved from";
    EXPECT_LE(Ms(rings[0] - start).count(), 2 * periodMs + late.count());
    EXPECT_GE(Ms(rings[1] - rings[0]).count(), periodMs) << "set again from its handler";
    EXPECT_LE(Ms(rings[1] - rings[0]).count(), periodMs + late.count());
    // Cleared, and a time already past: the past one rings at once, the cleared never.
    alarm->setAt(Clock::now() + period);
    alarm->clear();
    runLoop([] { return false; }, 3 * period);
    EXPECT_EQ(rings.size(), 2u) << "a cleared alarm rang";
    alarm->setAt(start);
    runLoop([&] { return rings.size() >= 3; }, period);
    EXPECT_EQ(rings.size(), 3u) << "a time already past did not ring at once";
}

TEST_F(WallClock, APauseLastsItsTimeOnTheMonotonicClockWhileTheWallClockSteps) {
    // The pauses wait in waitForEvents; an FLTK timeout is pending meanwhile (FLTK's widgets
    // keep some), and the wall clock steps on and back every 50 ms.
    Fl::add_timeout(10.0, nothing);
    int steps = 0;
    lnx::Ticker stepper(std::chrono::milliseconds(50),
                        [&] { wallOffsetSeconds += (++steps % 2 == 1) ? hour : -hour; });
    const auto start = Clock::now();
    PauseBas::Pause(0.5);
    const double lasted = Ms(Clock::now() - start).count();
    EXPECT_GE(lasted, 500.0);
    EXPECT_LE(lasted, 500.0 + late.count());
    EXPECT_GE(steps, 5) << "the wall clock was not stepped during the pause";
    Fl::remove_timeout(nothing);
}

} // namespace
