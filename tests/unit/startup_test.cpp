// The start-up sequence as a timeline on the simulated desktop: the notice, the measured
// screen, the five-second pause, the click point, the armed watch, the cue and the timer.
#include "platform/sim/sim.h"
#include "run_program.h"
#include "trace_match.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// The two spaces between the sentences belong to the text.
const std::string notice = "style=64 title=\"Verrimot\" text=\"You will have 5 seconds to start "
                           "your video.  Moving the mouse after this message will deactivate "
                           "the program.\"";

// Finds a resource by name alone, with exact case. The reference points into world, so it lasts
// until world or its resources change. A missing name fails the test without stopping it, and the
// static empty vector keeps the returned reference valid.
const std::vector<unsigned char>& resourceBytes(const sim::World& world, const std::string& name) {
    const auto found = std::find_if(world.resources.begin(), world.resources.end(),
                                    [&](const sim::Resource& r) { return r.name == name; });
    EXPECT_NE(found, world.resources.end()) << name;
    static const std::vector<unsigned char> none;
    return found == world.resources.end() ? none : found->bytes;
}

// The times add up from the box: it closes at 2, the 5 s pause ends at 7, the 1 s pause at 8, and
// the 2500 ms interval set then gives the first tick at 10.5. The 3000 ms set just before it never
// gets to run out. The screen's 16200 x 28800 twips are 1080 x 1920 pixels at 15 twips each.
TEST(Startup, RunsInOrderAndNothingTicksOrClicksBeforeItReturns) {
    sim::World world;
    world.dismissBoxAfter(2.0);
    const auto trace = runProgram(world, 20.0);
    EXPECT_TRUE(containsInOrder(
        trace,
        {
            {.op = "CreateWindow", .detail = "caption=\"Verrimot\" client=90x90 twips"},
            {.op = "MessageBox", .detail = notice, .at = 0.0},
            {.op = "MessageBox returned", .at = 2.0},
            {.op = "HideWindow", .at = 2.0},
            {.op = "Screen.Height", .detail = "16200.000000", .at = 2.0},
            {.op = "Screen.TwipsPerPixelY", .detail = "15.000000"},
            {.op = "Screen.Width", .detail = "28800.000000"},
            {.op = "Screen.TwipsPerPixelX", .detail = "15.000000"},
            {.op = "Wait", .detail = "5 s", .at = 2.0},
            {.op = "SetCursorPos", .detail = "960,470", .at = 7.0, .theChange = 0, .label = "0,0"},
            // The first write raises the change event; the watch is not armed yet.
            {.op = "Label1_Change", .at = 7.0, .theChange = 0, .label = "960,470"},
            {.op = "LoadResource", .detail = "WAVE act -> 164472 bytes", .theChange = -1},
            {.op = "sndPlaySoundA", .detail = "164472 bytes flags=7", .at = 7.0},
            {.op = "Wait", .detail = "1 s", .at = 7.0},
            {.op = "SetTimer", .detail = "3000 ms", .at = 8.0},
            {.op = "SetTimer", .detail = "2500 ms", .at = 8.0},
            {.op = "Form_Load returned", .at = 8.0},
            {.op = "tick", .detail = "Timer1", .at = 10.5},
        }));
    // The bound lies just under the first tick at 10.5, so that tick and its click do not count
    // against the check.
    EXPECT_TRUE(lacks(trace, {{.op = "tick", .to = 10.4}, {.op = "mouse_event", .to = 10.4}}));
    EXPECT_EQ(trace.select("Label1_Change").size(), 1U) << trace; // the pointer stayed
    EXPECT_TRUE(lacks(trace, {{.op = "cue corrupted"}, {.op = "cue cut off"}}));
}

// The sizes are picked for their fractions. Width 1365 gives 682.5 and goes to 682, while 1367
// gives 683.5 and goes to 684. Height 1134 gives 1134 x 470 / 1080 = 493.5 and goes to 494, while
// 1026 gives 446.5 and goes to 446. A 3 x 3 screen gives 1.5 and about 1.31, hence 2,1.
TEST(Startup, ClickPointIsHalfTheWidthAnd470Of1080OfTheHeightRoundedHalfToEven) {
    // The screen's pixels are its size in twips over the twips per pixel of each axis: a
    // 1920 x 1080 screen at 120 dpi (12 twips per pixel) is 23040 x 12960 twips.
    const struct {
        sim::Size screen;
        const char* point;
        float twipsPerPixel = 15.0f;
    } cases[] = {
        {{1920, 1080}, "960,470"},        {{1366, 768}, "683,334"},
        {{1280, 1024}, "640,446"},        {{1365, 768}, "682,334"},
        {{1367, 768}, "684,334"},         {{1920, 1134}, "960,494"},
        {{1920, 1026}, "960,446"},        {{3, 3}, "2,1"},
        {{1920, 1080}, "960,470", 12.0f}, {{2560, 1440}, "1280,627", 10.0f},
    };
    for (const auto& c : cases) {
        sim::World world;
        world.screen = c.screen;
        world.twipsPerPixelX = c.twipsPerPixel;
        world.twipsPerPixelY = c.twipsPerPixel;
        // With the world's default the notice closes at 1 s, so the first tick comes at 1 + 5 + 1
        // + 2.5 = 9.5. Stopping at 11 leaves no time for a second one, due at 12 at the earliest.
        const auto trace = runProgram(world, 11.0);
        SCOPED_TRACE(std::string(c.point) + " at " + std::to_string(c.twipsPerPixel) +
                     " twips per pixel");
        // to_string prints six decimals, the form the trace uses: 1080 x 12 becomes
        // "12960.000000".
        const std::string heightTwips =
            std::to_string(static_cast<float>(c.screen.height) * c.twipsPerPixel);
        // The first tick finds the pointer where it was put, so it clicks there.
        std::vector<Expect> rows{{.op = "Screen.Height", .detail = heightTwips},
                                 {.op = "SetCursorPos", .detail = c.point},
                                 {.op = "Label1_Change", .label = c.point},
                                 {.op = "GetCursorPos", .detail = std::string("-> ") + c.point}};
        for (Expect& click : clickAt(c.point)) {
            rows.push_back(click);
        }
        EXPECT_TRUE(containsInOrder(trace, rows));
        // Reaching the time limit shows that no error ended the process first.
        EXPECT_EQ(trace.stop, sim::Stop::timeLimit) << trace;
    }
}

TEST(Startup, AMoveDuringTheNoticeOrTheFirstPauseHasNoEffect) {
    // The notice is up from 0 to 1 and the pause runs from 1 to 6. The moves fall inside the
    // notice, at the moment it closes, inside the pause and just before the pointer is placed at
    // 6.
    for (const double movedAt : {0.5, 1.0, 3.0, 5.999}) {
        sim::World world;
        world.movePointerAt(movedAt, {10, 10});
        const auto trace = runProgram(world, 11.0);
        SCOPED_TRACE(movedAt);
        std::vector<Expect> rows{{.op = "user moves pointer", .detail = "10,10"},
                                 {.op = "SetCursorPos", .detail = "960,470", .at = 6.0}};
        for (Expect& click : clickAt("960,470", 9.5)) {
            rows.push_back(click);
        }
        EXPECT_TRUE(containsInOrder(trace, rows));
        // Starting at 0.1 leaves out the notice itself, shown at 0, so any other box fails the
        // test.
        EXPECT_TRUE(lacks(trace, {{.op = "MessageBox", .from = 0.1}}));
    }
}

// The notice takes the first second and the error box the next, so the process ends at 2. Both
// axes are tried with a zero divisor, because each has its own division.
TEST(Startup, AFailureBeforeThePauseShowsTheErrorBoxAndEndsTheProcess) {
    const struct {
        sim::Size screen;
        float twipsPerPixelX;
        float twipsPerPixelY;
        const char* error;
    } cases[] = {
        {{1920, 1080}, 0.0f, 15.0f, "Division by zero"},
        {{1920, 1080}, 15.0f, 0.0f, "Division by zero"},
        {{1920, 4569115}, 15.0f, 15.0f, "Overflow"}, // height × 470 leaves 32 bits
    };
    for (const auto& c : cases) {
        sim::World world;
        world.screen = c.screen;
        world.twipsPerPixelX = c.twipsPerPixelX;
        world.twipsPerPixelY = c.twipsPerPixelY;
        // The limit is far beyond the expected end at 2 s, so a program that failed to end would
        // stop with timeLimit instead.
        const auto trace = runProgram(world, 60.0);
        SCOPED_TRACE(c.error);
        EXPECT_TRUE(containsInOrder(
            trace, {{.op = "MessageBox", .detail = notice},
                    {.op = "MessageBox",
                     .detail = std::string("style=16 title=\"Verrimot\" text=\"Run-time error: ") +
                               c.error + "\"",
                     .at = 1.0},
                    {.op = "EndProcess", .detail = "1", .at = 2.0}}));
        EXPECT_EQ(trace.stop, sim::Stop::processEnded);
        EXPECT_EQ(trace.exitCode, 1);
        EXPECT_TRUE(lacks(trace, {{.op = "Wait"}, {.op = "SetCursorPos"}}));
    }
}

// Without a box to show it in, the error still reaches the user, and the process still ends.
TEST(Startup, AnErrorThatNoBoxCanShowGoesToStandardError) {
    sim::World world;
    world.twipsPerPixelX = 0.0f;
    // Boxes count from 0: the notice is 0 and still appears, the error box is 1. As no second box
    // stays open, the process ends at 1 s and not at 2.
    world.failBox(1);
    // Capturing has to begin before the run and be read right after it, or the message would be
    // missed.
    testing::internal::CaptureStderr();
    const auto trace = runProgram(world, 60.0);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(containsInOrder(
        trace, {{.op = "MessageBox failed", .detail = "\"Run-time error: Division by zero\""},
                {.op = "EndProcess", .detail = "1", .at = 1.0}}));
    EXPECT_EQ(trace.exitCode, 1);
    EXPECT_EQ(stderrText, "Verrimot: Run-time error: Division by zero (no error box: the box "
                          "cannot be shown)\n");
}

TEST(Startup, WithoutTheActivationCueItStartsSilentlyAndStillRuns) {
    sim::World world;
    // The program asks for "act" and the world holds "ACT": the lookup ignores case, so removing
    // the one makes the other not found.
    world.removeResource("WAVE", "ACT");
    const auto trace = runProgram(world, 11.0);
    EXPECT_TRUE(containsInOrder(trace, {{.op = "LoadResource", .detail = "WAVE act -> not found"},
                                        // the empty buffer hands the player a null address
                                        {.op = "sndPlaySoundA", .detail = "null flags=7"},
                                        {.op = "SetTimer", .detail = "2500 ms", .at = 7.0},
                                        {.op = "Form_Load returned"},
                                        {.op = "tick", .at = 9.5},
                                        {.op = "mouse_event"}}));
    EXPECT_TRUE(lacks(trace, {{.op = "MessageBox", .from = 0.1}}));
    // The player is still called once, with a null address, so the missing cue does not skip the
    // call.
    ASSERT_EQ(trace.sounds.size(), 1U);
    EXPECT_TRUE(trace.sounds[0].null);
}

TEST(Startup, ThePlayerIsHandedTheResourceBytesExactly) {
    sim::World world;
    // A cue of our own, odd-sized, to show nothing is converted, trimmed or padded.
    std::vector<unsigned char> cue = resourceBytes(world, "ACT");
    // The edits below rely on a 44-byte header being there; this stops the test if it is not.
    ASSERT_GT(cue.size(), 44U);
    cue.resize(44 + 7);
    // Writes the value low byte first, as RIFF stores its sizes: 43 becomes 2B 00 00 00.
    const auto setSize = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            cue[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    // The image is now 44 + 7 = 51 bytes. The RIFF size leaves out its own 8-byte header, giving
    // 43, and the data size at offset 40 is the 7 sample bytes.
    setSize(4, static_cast<std::uint32_t>(cue.size() - 8));
    setSize(40, 7);
    std::for_each(cue.begin() + 44, cue.end(), [](unsigned char& b) { b = 0x00; });
    // One byte that differs from its neighbours makes a shift or a reordering of the samples show
    // up.
    cue[45] = 0xFF;
    world.removeResource("WAVE", "ACT");
    world.resources.push_back({"WAVE", "ACT", cue});

    // The cue starts at 6 s, so a run of 8 s includes it and ends before the first tick at 9.5.
    const auto trace = runProgram(world, 8.0);
    ASSERT_EQ(trace.sounds.size(), 1U) << trace;
    EXPECT_EQ(trace.sounds[0].bytes, cue);

    const auto real = runProgram(sim::World{}, 8.0);
    ASSERT_EQ(real.sounds.size(), 1U) << real;
    // The temporary world lives until the comparison is done, so the reference into it holds that
    // long.
    EXPECT_EQ(real.sounds[0].bytes, resourceBytes(sim::World{}, "ACT"));
}

} // namespace
