// What a change of GNOME's monitors means for the watch: another primary, a monitor come or
// gone, or a new size, scale or rotation ends it; monitors only moved make the casts look again.
#include "platform/linux/input/gnome/monitor_layout.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using lnx::input::gnome::compare;
using lnx::input::gnome::LayoutChange;
using lnx::input::gnome::Monitor;
using lnx::input::gnome::MonitorLayout;

const Monitor left{"Meta-0", 0, 0, 1920, 1080, 1.0, 0, true};
const Monitor right{"Meta-1", 1920, 0, 1280, 1024, 1.0, 0, false};

Monitor with(Monitor monitor, void (*change)(Monitor&)) {
    change(monitor);
    return monitor;
}

TEST(MonitorLayout, WhatAChangeMeansForTheWatch) {
    const MonitorLayout two{left, right};
    const struct {
        std::string name;
        MonitorLayout after;
        LayoutChange change;
    } cases[] = {
        {"the same", two, LayoutChange::none},
        {"the same, listed the other way round", {right, left}, LayoutChange::none},
        {"the primary switched, places kept",
         {with(left, [](Monitor& m) { m.primary = false; }),
          with(right, [](Monitor& m) { m.primary = true; })},
         LayoutChange::ended},
        {"a monitor unplugged", {left}, LayoutChange::ended},
        {"a monitor plugged in",
         {left, right, Monitor{"Meta-2", 3200, 0, 800, 600, 1.0, 0, false}},
         LayoutChange::ended},
        {"another monitor in its place",
         {left, with(right, [](Monitor& m) { m.connector = "HDMI-1"; })},
         LayoutChange::ended},
        {"the primary's resolution",
         {with(left, [](Monitor& m) { m.width = 1280; }), right},
         LayoutChange::ended},
        {"the other's scale",
         {left, with(right, [](Monitor& m) { m.scale = 1.25; })},
         LayoutChange::ended},
        {"the primary rotated",
         {with(left, [](Monitor& m) { m.transform = 1; }), right},
         LayoutChange::ended},
        // The user dragged the other monitor to the left of the primary in Settings.
        {"rearranged",
         {with(left, [](Monitor& m) { m.x = 1280; }), with(right, [](Monitor& m) { m.x = 0; })},
         LayoutChange::moved},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare(two, c.after), c.change) << c.name;
    }
}

TEST(MonitorLayout, ThePrimaryIsTheOneMutterNames) {
    EXPECT_EQ(lnx::input::gnome::primaryOf({right, left})->connector, "Meta-0");
    EXPECT_EQ(lnx::input::gnome::primaryOf({right}), nullptr);
}

} // namespace
