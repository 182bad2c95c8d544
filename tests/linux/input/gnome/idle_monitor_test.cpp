// When a round of the program's own input, as mutter's idle monitor answered it, may hide
// someone else's input: a reset newer than the program's own for certain, or a round too slow
// for the answers to tell.
#include "platform/linux/input/gnome/idle_monitor.h"
#include "tests/linux/input/gnome/test_clock.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using gnome_test::ms;
using lnx::input::gnome::IdleMonitor;

TEST(IdleMonitor, TheResetLiesWithinTheAnswersTime) {
    // mutter reported 3 whole milliseconds of idle time at a moment between 10 and 12 ms.
    const IdleMonitor::Reset reset = IdleMonitor::resetFrom(ms(10), ms(12), 3);
    EXPECT_EQ(reset.earliest, ms(6));
    EXPECT_EQ(reset.latest, ms(9));
}

TEST(IdleMonitor, ARoundMayHideSomeoneElsesInput) {
    const int vouches = static_cast<int>(IdleMonitor::roundVouches.count());
    // The program's click reached mutter at 3 ms: its first answer, asked at 3.5 and answered at
    // 5 ms, said 1 ms idle. The round began at 0 ms.
    const IdleMonitor::Reset own = IdleMonitor::resetFrom(ms(3.5), ms(5), 1);
    const struct {
        std::string name;
        IdleMonitor::Reset after; // what the look after the program's input found
        double answered;
        bool mayHave;
    } cases[] = {
        {"the same reset, a quick round", IdleMonitor::resetFrom(ms(6), ms(7.5), 3), 7.5, false},
        {"a newer reset", IdleMonitor::resetFrom(ms(6), ms(7.5), 0), 7.5, true},
        // Under load mutter answered the look only 40 ms after it was asked: 3 ms of idle time
        // is the click's reset timed at 6 ms, or a motion at 10 ms timed at 13 ms.
        {"the same reset, a slow look", IdleMonitor::resetFrom(ms(6), ms(46), 3), 46.0, true},
        {"a round just within", IdleMonitor::resetFrom(ms(6), ms(vouches), 3), vouches, false},
        {"a round just past", IdleMonitor::resetFrom(ms(6), ms(vouches + 1), 3), vouches + 1.0,
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IdleMonitor::someoneElsesMayHaveCome(own, c.after, ms(0), ms(c.answered)),
                  c.mayHave)
            << c.name;
    }
}

} // namespace
