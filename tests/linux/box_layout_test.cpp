// The message box's layout: at the desktop's scale where it fits, smaller where it does not,
// and always within the monitor with room for a window manager's frame.
#include "platform/linux/box_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Stands for FLTK's measure of the notice's 131 characters: each about half the font size
// wide, wrapped at the width limit, a line 1.2 font sizes high.
lnx::TextSize measureNotice(int fontSize, int widthLimit) {
    constexpr int characters = 131;
    const int perLine = std::max(1, widthLimit * 2 / fontSize);
    const int lines = (characters + perLine - 1) / perLine;
    return {std::min(widthLimit, characters * fontSize / 2), lines * fontSize * 6 / 5};
}

struct Case {
    double scale;
    lnx::BoxRect monitor;
    double shownAt; // the scale the box must be drawn at
};

class BoxLayoutTest : public testing::TestWithParam<Case> {};

TEST_P(BoxLayoutTest, WholeBoxOnTheMonitorAtTheScaleThatFits) {
    const Case& c = GetParam();
    const lnx::BoxLayout layout = lnx::layoutBox(measureNotice, c.scale, c.monitor);
    EXPECT_NEAR(layout.scale, c.shownAt, 1e-9);
    EXPECT_EQ(layout.metrics.fontSize, static_cast<int>(std::lround(14 * layout.scale)));
    const lnx::BoxRect& box = layout.window;
    // The box and the frame a window manager puts around it (a title bar, thin borders).
    const auto side = static_cast<int>(std::lround(8 * layout.scale));
    const auto top = static_cast<int>(std::lround(32 * layout.scale));
    EXPECT_GE(box.x - side, c.monitor.x);
    EXPECT_GE(box.y - top, c.monitor.y);
    EXPECT_LE(box.x + box.width + side, c.monitor.x + c.monitor.width);
    EXPECT_LE(box.y + box.height + side, c.monitor.y + c.monitor.height);
    // The button and the text lie inside the box, apart from each other.
    const lnx::BoxRect& button = layout.button;
    EXPECT_GE(button.x, 0);
    EXPECT_LE(button.x + button.width, box.width);
    EXPECT_LE(button.y + button.height, box.height);
    EXPECT_LE(layout.text.y + layout.text.height, button.y);
    EXPECT_LE(layout.text.x + layout.text.width, box.width);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, BoxLayoutTest,
    testing::Values(
        // Room to spare: the desktop's scale, centred.
        Case{1.0, {0, 0, 1920, 1080}, 1.0}, Case{2.0, {0, 0, 3840, 2160}, 2.0},
        Case{1.75, {1920, 0, 1920, 1080}, 1.75}, Case{1.0, {-1280, 300, 1280, 720}, 1.0},
        // Small screens: the text wraps in a narrower box, then the scale steps down.
        Case{1.0, {0, 0, 640, 480}, 1.0}, Case{1.0, {0, 0, 320, 200}, 0.9},
        Case{2.0, {0, 0, 640, 400}, 2.0 * 0.9},
        // No sensible scale: 100 %.
        Case{0.0, {0, 0, 1920, 1080}, 1.0}));

TEST(BoxLayout, CentredOnTheMonitorWhereItFits) {
    const lnx::BoxRect monitor{1920, 200, 1280, 720};
    const lnx::BoxLayout layout = lnx::layoutBox(measureNotice, 1.0, monitor);
    EXPECT_LE(std::abs(2 * layout.window.x + layout.window.width - (2 * monitor.x + monitor.width)),
              1);
    EXPECT_LE(
        std::abs(2 * layout.window.y + layout.window.height - (2 * monitor.y + monitor.height)), 1);
}

} // namespace
