// When the screen cast's pointer positions stop counting: the rule that keeps a click point
// taken in one monitor layout from being clicked in another.
#include "platform/linux/input/stream_layout.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One call to make on a StreamLayout. The size is read only for an agreed step; the other kinds
// leave it at its default.
struct Step {
    enum { streaming, paused, agreed, pausing } kind;
    lnx::input::Size size{};
};

// Each case replays its steps in order and checks only the state they end in. Losing the layout is
// final: once streaming at 1920x1080, an agreed 1280x720 makes the positions stop counting, and
// agreeing 1920x1080 again does not bring them back.
TEST(StreamLayout, PositionsCountOnlyWhileTheFirstLayoutStreams) {
    const lnx::input::Size fhd{1920, 1080};
    const struct {
        std::string name;
        std::vector<Step> steps;
        bool current;
    } cases[] = {
        {"not started", {}, false},
        {"agreed, not yet streaming", {{Step::agreed, fhd}, {Step::paused}}, false},
        {"streaming", {{Step::agreed, fhd}, {Step::streaming}}, true},
        {"paused on the way to streaming",
         {{Step::paused}, {Step::agreed, fhd}, {Step::paused}, {Step::streaming}},
         true},
        {"the same size agreed again",
         {{Step::agreed, fhd}, {Step::streaming}, {Step::agreed, fhd}},
         true},
        // mutter 48 on a change of scale: the stream stays paused.
        {"paused after streaming", {{Step::agreed, fhd}, {Step::streaming}, {Step::paused}}, false},
        {"resumed after a pause",
         {{Step::agreed, fhd}, {Step::streaming}, {Step::paused}, {Step::streaming}},
         false},
        {"a new size agreed",
         {{Step::agreed, fhd}, {Step::streaming}, {Step::agreed, {1920, 1200}}},
         false},
        // The program's own pauses between reads.
        {"paused by the program",
         {{Step::agreed, fhd}, {Step::streaming}, {Step::pausing}, {Step::paused}},
         true},
        {"paused by the program and streaming again",
         {{Step::agreed, fhd},
          {Step::streaming},
          {Step::pausing},
          {Step::paused},
          {Step::streaming}},
         true},
        {"paused by the program, then by mutter",
         {{Step::agreed, fhd},
          {Step::streaming},
          {Step::pausing},
          {Step::paused},
          {Step::streaming},
          {Step::paused}},
         false},
        {"a new size, then the first one again",
         {{Step::agreed, fhd}, {Step::streaming}, {Step::agreed, {1280, 720}}, {Step::agreed, fhd}},
         false},
    };
    for (const auto& c : cases) {
        // A fresh layout for each case, since what an earlier case lost would otherwise carry over
        // into the next.
        lnx::input::StreamLayout layout;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::streaming:
                layout.streaming(true);
                break;
            // The same call stands for a pause from either side. What tells them apart is a
            // pausing step before it, and that excuses one pause only: a second pause after
            // streaming has resumed ends the layout.
            case Step::paused:
                layout.streaming(false);
                break;
            case Step::agreed:
                layout.agreed(step.size);
                break;
            case Step::pausing:
                layout.pausing();
                break;
            }
        }
        EXPECT_EQ(layout.current(), c.current) << c.name;
        // With no steps no size was ever agreed, so there is none to compare. Every other case
        // agrees 1920x1080 first, and a later 1920x1200 or 1280x720 must not replace it.
        if (!c.steps.empty()) {
            EXPECT_EQ(layout.size().width, 1920) << c.name << ": the size is the first one agreed";
            EXPECT_EQ(layout.size().height, 1080) << c.name;
        }
    }
}

} // namespace
