// The label's watch rule and the timer's schedule, on the simulated desktop.
#include "platform/sim/sim.h"
#include "runtime/controls.h"
#include "trace_match.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The handler records the text it reads back from the label, so seen gives both the number of
// events and what was visible during them.
TEST(Label, RaisesChangeInsideTheWriteOnlyForADifferentText) {
    platform::Label label("960,470");
    std::vector<std::string> seen;
    label.onChange = [&] { seen.push_back(label.text()); };

    // The rows build on one another: whether a write raises depends on the text the row before it
    // left, so their order matters. The comparison is on characters, so a trailing space or a
    // leading zero counts as a change.
    const struct {
        const char* written;
        bool raises;
    } writes[] = {
        {"960,470", false}, {"960,470 ", true}, {"960,470", true}, {"0960,470", true},
        {"961,470", true},  {"961,470", false}, {"", true},        {"", false},
    };
    for (const auto& w : writes) {
        const auto before = seen.size();
        label.setText(w.written);
        EXPECT_EQ(label.text(), w.written);
        ASSERT_EQ(seen.size(), before + (w.raises ? 1 : 0)) << '"' << w.written << '"';
        if (w.raises) {
            // The handler ran inside the write and already saw the new text.
            EXPECT_EQ(seen.back(), w.written);
        }
    }
}

// Times are virtual seconds, so they can be compared exactly. Rows are not told apart by timer;
// use this with one timer in the session.
std::vector<double> tickTimes(const sim::Trace& trace) {
    std::vector<double> times;
    for (const sim::Row& row : trace.select("tick")) {
        times.push_back(row.time);
    }
    return times;
}

// Had the new interval not restarted the count, a tick would show at 3.0. The one after 8.5 would
// be due at 11, past the limit.
TEST(Timer, TicksEveryIntervalCountedFromTheLastStartOrIntervalSet) {
    sim::Session session(sim::World{}, {.until = 10.0});
    platform::Timer timer(3000);
    timer.onTick = [] {};
    const auto trace = session.run([&] {
        timer.setEnabled(true);       // 3000 ms from t = 0 ...
        platform::waitForEvents(1.0); // ... but at t = 1 the interval is set,
        timer.setInterval(2500);      // which restarts the count: 3.5, 6, 8.5
        session.idle();
    });
    EXPECT_EQ(tickTimes(trace), (std::vector<double>{3.5, 6.0, 8.5}));
}

TEST(Timer, ADisabledTimerOrAZeroIntervalNeverTicks) {
    for (const bool disable : {true, false}) {
        sim::Session session(sim::World{}, {.until = 10.0});
        platform::Timer timer(1000);
        timer.onTick = [] {};
        const auto trace = session.run([&] {
            timer.setEnabled(true);
            // The timer is already running and its first tick is due at 1.0, so the change at 0.5
            // has to cancel a pending tick.
            platform::waitForEvents(0.5);
            if (disable) {
                timer.setEnabled(false);
            } else {
                timer.setInterval(0);
            }
            session.idle();
        });
        EXPECT_TRUE(tickTimes(trace).empty()) << trace;
    }
}

} // namespace
