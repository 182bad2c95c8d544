// The click loop and the movement watch as timelines: each scenario is a scripted user and the
// rows the program must produce, in order, at exact virtual times.
//
// With the default script the notice is dismissed at 1 s, the pointer placed at 6 s, the timer
// started at 7 s, and the ticks come at 9.5, 12, 14.5, 17 ... s.
#include "platform/sim/sim.h"
#include "run_program.h"
#include "trace_match.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string farewell = "style=64 title=\"Verrimot\" text=\"Verrimot is now deactivated.\n\n"
                             "Thank you for using Verrimot!\"";

struct Scenario {
    const char* name;
    std::function<void(sim::World&)> script;
    double until;
    int clicks; // exactly this many, in all
    std::vector<Expect> rows;
    std::vector<Absent> absent;
    sim::Stop stop;
    int exitCode = 0;
};

std::vector<Expect> join(std::initializer_list<std::vector<Expect>> parts) {
    std::vector<Expect> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The deactivation of a tick at time t that reads the pointer (x, then y) and writes the text
// seen, with the farewell box dismissed after one second.
std::vector<Expect> deactivatedAt(double t, const std::string& seen, const std::string& read = {}) {
    const std::string reads = read.empty() ? "-> " + seen : read;
    return {{.op = "tick", .at = t},
            {.op = "GetCursorPos", .detail = reads, .at = t},
            {.op = "GetCursorPos", .detail = reads, .at = t},
            {.op = "Label1_Change", .at = t, .theChange = -1, .label = seen},
            {.op = "MessageBox", .detail = farewell, .at = t},
            {.op = "MessageBox returned", .at = t + 1.0},
            // the cue only after the box is dismissed
            {.op = "LoadResource", .detail = "WAVE deac -> 179364 bytes", .at = t + 1.0},
            {.op = "sndPlaySoundA", .detail = "179364 bytes flags=7", .at = t + 1.0},
            {.op = "cue ended"},
            {.op = "EndProcess", .detail = "0", .at = t + 2.5}};
}

const Scenario scenarios[] = {
    {"PointerStays",
     [](sim::World&) {},
     30.0,
     9,
     join({clickAt("960,470", 9.5), clickAt("960,470", 12.0), clickAt("960,470", 14.5),
           clickAt("960,470", 17.0), clickAt("960,470", 19.5), clickAt("960,470", 22.0),
           clickAt("960,470", 24.5), clickAt("960,470", 27.0), clickAt("960,470", 29.5)}),
     {{.op = "Label1_Change", .from = 6.5}, {.op = "SetCursorPos", .from = 6.5}},
     sim::Stop::timeLimit},
    {"MovedOnePixelInX",
     [](sim::World& w) { w.movePointerAt(10.0, {961, 470}); },
     60.0,
     1,
     join({clickAt("960,470", 9.5), deactivatedAt(12.0, "961,470")}),
     {{.op = "mouse_event", .from = 10.0}, {.op = "MessageBox", .from = 12.1}},
     sim::Stop::processEnded},
    {"MovedOnePixelInY",
     [](sim::World& w) { w.movePointerAt(10.0, {960, 469}); },
     60.0,
     1,
     join({clickAt("960,470", 9.5), deactivatedAt(12.0, "960,469")}),
     {{.op = "mouse_event", .from = 10.0}},
     sim::Stop::processEnded},
    {"MovedAwayAndBackBetweenTicks",
     [](sim::World& w) {
         w.movePointerAt(10.0, {200, 300});
         w.movePointerAt(11.0, {960, 470});
     },
     13.0,
     2,
     join({clickAt("960,470", 9.5), clickAt("960,470", 12.0)}),
     {{.op = "Label1_Change", .from = 6.5}},
     sim::Stop::timeLimit},
    {"MovedBeforeTheFirstTick",
     [](sim::World& w) { w.movePointerAt(6.5, {700, 400}); },
     60.0,
     0,
     deactivatedAt(9.5, "700,400"),
     {{.op = "mouse_event"}},
     sim::Stop::processEnded},
    {"PointerReadRefused",
     [](sim::World& w) { w.refusePointerReadsFrom(10.0); },
     60.0,
     1,
     join({clickAt("960,470", 9.5), deactivatedAt(12.0, "0,0", "refused")}),
     {{.op = "mouse_event", .from = 10.0}},
     sim::Stop::processEnded},
    {"NegativeCoordinates",
     [](sim::World& w) {
         w.desktop = sim::Rect{-1280, -1024, 1920, 1080};
         w.movePointerAt(10.0, {-1, -1});
     },
     60.0,
     1,
     join({clickAt("960,470", 9.5), deactivatedAt(12.0, "-1,-1")}),
     {{.op = "mouse_event", .from = 10.0}},
     sim::Stop::processEnded},
    {"FarewellHeldOpenTwentySeconds",
     [](sim::World& w) {
         w.movePointerAt(10.0, {961, 470});
         w.movePointerAt(20.0, {300, 300}); // the user goes on using the mouse meanwhile
         w.dismissBox(1, 20.0);
     },
     60.0,
     1,
     {{.op = "MessageBox", .detail = farewell, .at = 12.0},
      // ticks keep coming due while the box is open and are held back
      {.op = "tick", .at = 14.5},
      {.op = "tick", .at = 17.0},
      {.op = "tick", .at = 29.5},
      {.op = "MessageBox returned", .at = 32.0},
      {.op = "sndPlaySoundA", .detail = "179364 bytes flags=7", .at = 32.0},
      {.op = "EndProcess", .detail = "0", .at = 33.5}},
     {{.op = "mouse_event", .from = 10.0},
      {.op = "GetCursorPos", .from = 12.1},
      {.op = "MessageBox", .from = 12.1}},
     sim::Stop::processEnded},
    {"ButtonsWheelAndKeysWithoutMovement",
     [](sim::World& w) {
         w.inputAt(10.0, "left button pressed and released");
         w.inputAt(10.5, "wheel turned");
         w.inputAt(11.0, "key pressed");
     },
     20.0,
     5,
     join({clickAt("960,470", 12.0), clickAt("960,470", 14.5), clickAt("960,470", 17.0)}),
     {{.op = "Label1_Change", .from = 6.5}},
     sim::Stop::timeLimit},
    // The system puts the pointer a pixel off the point asked for (sway at 175 %): that is where
    // the pointer is unmoved, and the clicks land there.
    {"PlacementRoundedByTheSystem",
     [](sim::World& w) { w.placePointerOff({-1, -1}); },
     13.0,
     2,
     join({{{.op = "SetCursorPos", .detail = "960,470 (put at 959,469)", .at = 6.0},
            {.op = "GetCursorPos", .detail = "-> 960,470 (the pointer at 959,469)", .at = 9.5}},
           clickAt("959,469", 9.5),
           clickAt("959,469", 12.0)}),
     {{.op = "Label1_Change", .from = 6.5}},
     sim::Stop::timeLimit},
    // The user's move from there onto the very point the program asked for is a move.
    {"MovedFromTheRoundedPlacementOntoThePointAskedFor",
     [](sim::World& w) {
         w.placePointerOff({-1, -1});
         w.movePointerAt(10.0, {960, 470});
     },
     60.0,
     1,
     join({clickAt("959,469", 9.5),
           deactivatedAt(12.0, "959,469", "-> 959,469 (the pointer at 960,470)")}),
     {{.op = "mouse_event", .from = 10.0}},
     sim::Stop::processEnded},
    {"PlacementRefusedOnce",
     [](sim::World& w) { w.refusePlacements(1); },
     10.0,
     1,
     join({{{.op = "SetCursorPos",
             .detail = "960,470 (refused), a pause, placed at 100,100, placed at 960,470",
             .at = 6.1}},
           clickAt("960,470", 9.6)}),
     {{.op = "Label1_Change", .from = 6.5}},
     sim::Stop::timeLimit},
    // Not made though retried: the pointer is where the program did not put it, and nothing is
    // clicked there.
    {"PlacementRefusedEveryTime",
     [](sim::World& w) { w.refusePlacements(3); },
     60.0,
     0,
     deactivatedAt(9.6, "100,100"),
     {{.op = "mouse_event"}},
     sim::Stop::processEnded},
    {"DeactivationCueMissing",
     [](sim::World& w) {
         w.removeResource("WAVE", "DEAC");
         w.movePointerAt(10.0, {961, 470});
     },
     60.0,
     1,
     {{.op = "MessageBox", .detail = farewell, .at = 12.0},
      {.op = "LoadResource", .detail = "WAVE deac -> not found", .at = 13.0},
      {.op = "MessageBox",
       .detail = "style=16 title=\"Verrimot\" text=\"Run-time error: Resource with identifier "
                 "'deac' not found\"",
       .at = 13.0},
      {.op = "EndProcess", .detail = "1", .at = 14.0}},
     {{.op = "mouse_event", .from = 10.0}},
     sim::Stop::processEnded,
     1},
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class Watch : public ::testing::TestWithParam<Scenario> {};

TEST_P(Watch, Timeline) {
    const Scenario& scenario = GetParam();
    sim::World world;
    scenario.script(world);
    const auto trace = runProgram(world, scenario.until);
    EXPECT_TRUE(containsInOrder(trace, scenario.rows));
    EXPECT_TRUE(lacks(trace, scenario.absent));
    EXPECT_EQ(trace.select("mouse_event").size(), 2U * static_cast<std::size_t>(scenario.clicks))
        << trace;
    EXPECT_EQ(trace.stop, scenario.stop) << trace;
    EXPECT_EQ(trace.exitCode, scenario.exitCode) << trace;
    EXPECT_TRUE(lacks(trace, {{.op = "cue corrupted"}, {.op = "cue cut off"}}));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Watch, ::testing::ValuesIn(scenarios),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Watch, EveryClickIsAPressAndAReleaseBackToBack) {
    const auto trace = runProgram(sim::World{}, 60.0);
    int clicks = 0;
    for (std::size_t i = 0; i < trace.rows.size(); ++i) {
        if (trace.rows[i].op != "mouse_event") {
            continue;
        }
        ASSERT_LT(i + 1, trace.rows.size());
        EXPECT_EQ(trace.rows[i].detail, "flags=2 dx=0 dy=0 data=0 extra=0 at 960,470") << trace;
        EXPECT_EQ(trace.rows[i + 1].detail, "flags=4 dx=0 dy=0 data=0 extra=0 at 960,470") << trace;
        ++clicks;
        ++i;
    }
    EXPECT_EQ(clicks, 21); // 9.5, 12, ..., 59.5
}

} // namespace

namespace {

TEST(Watch, ACueStillPlayingKeepsItsBytesUntilTheNextCueHasStarted) {
    // An activation cue that plays for 25 s (4 bytes a second) is still playing when the
    // deactivation cue replaces it. The player stops it inside the call that starts the next
    // one, reading it until then: the form must not have released those bytes yet (the
    // sanitizer build turns a use after free here into a failure).
    std::vector<unsigned char> longCue = {'R', 'I', 'F', 'F', 136, 0,   0,   0,   'W', 'A', 'V',
                                          'E', 'f', 'm', 't', ' ', 16,  0,   0,   0,   1,   0,
                                          2,   0,   1,   0,   0,   0,   4,   0,   0,   0,   4,
                                          0,   16,  0,   'd', 'a', 't', 'a', 100, 0,   0,   0};
    longCue.resize(144, 0x55);
    sim::World world;
    world.removeResource("WAVE", "ACT");
    world.resources.push_back({"WAVE", "ACT", longCue});
    world.movePointerAt(10.0, {961, 470});
    const auto trace = runProgram(world, 60.0);
    EXPECT_TRUE(containsInOrder(trace, {{.op = "sndPlaySoundA", .detail = "144 bytes flags=7"},
                                        {.op = "MessageBox", .detail = farewell},
                                        {.op = "cue stopped", .at = 13.0},
                                        {.op = "sndPlaySoundA", .detail = "179364 bytes flags=7"},
                                        {.op = "cue ended"},
                                        {.op = "EndProcess", .detail = "0"}}));
    EXPECT_TRUE(lacks(trace, {{.op = "cue corrupted"}}));
}

} // namespace
