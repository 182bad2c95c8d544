// Which output of a wlroots compositor the program works on: the pointer's, else the activated
// full-screen window's, else the only one, else none (the program refuses to guess).
#include "platform/linux/input/wlr/wlr_video_output.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using lnx::input::wlr::Toplevel;

TEST(WlrVideoOutput, ThePointersOutputElseTheFullScreenWindowsElseTheOnlyOne) {
    // Outputs are counted from zero, so {1} is the second of two.
    const Toplevel videoOnSecond{.activated = true, .fullscreen = true, .outputs = {1}};
    // Activated as well, and listed before videoOnSecond in the row that holds both: a choice that
    // stopped at the first activated window, without asking for full screen, would fail there.
    const Toplevel browserOnFirst{.activated = true, .fullscreen = false, .outputs = {0}};
    const Toplevel videoBehind{.activated = false, .fullscreen = true, .outputs = {1}};
    // Activated and full screen, yet on two outputs, so it settles nothing: the row expects none,
    // not the first in the list.
    const Toplevel acrossBoth{.activated = true, .fullscreen = true, .outputs = {0, 1}};
    const struct {
        const char* what;
        std::size_t outputs;
        // Empty stands for a hidden pointer. A plain 0 in a row is the first output, not the lack
        // of one.
        std::optional<std::size_t> pointerOn;
        std::vector<Toplevel> toplevels;
        // Empty when no output may be chosen; comparing the optionals keeps that apart from output
        // 0.
        std::optional<std::size_t> chosen;
    } cases[] = {
        {"the pointer shown on the second output", 2, 1, {}, 1},
        {"the pointer wins over a full-screen window elsewhere", 2, 0, {videoOnSecond}, 0},
        {"hidden pointer, the active full-screen video on the second",
         2,
         std::nullopt,
         {browserOnFirst, videoOnSecond},
         1},
        {"hidden pointer, a full-screen window that is not the active one",
         2,
         std::nullopt,
         {videoBehind},
         std::nullopt},
        {"hidden pointer, an active window that is not full screen",
         2,
         std::nullopt,
         {browserOnFirst},
         std::nullopt},
        {"hidden pointer, a window on both outputs", 2, std::nullopt, {acrossBoth}, std::nullopt},
        {"hidden pointer, no windows, one output", 1, std::nullopt, {}, 0},
        {"hidden pointer, no windows, three outputs", 3, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lnx::input::wlr::videoOutput(c.outputs, c.pointerOn, c.toplevels), c.chosen);
    }
}

} // namespace
