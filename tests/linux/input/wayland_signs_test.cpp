// Which signs mark a Wayland session, and which desktop a session says it is. Xwayland cannot be
// started on a bare test machine, so its two signs are checked here on the names the server
// would give.
#include "platform/linux/input/wayland_signs.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct SignCase {
    const char* what;
    lnx::input::WaylandSigns signs;
    bool wayland;
};

TEST(WaylandSession, AnyOneSignCounts) {
    const std::vector<std::string> plain{"DP-1", "HDMI-1", "screen"};
    const std::vector<std::string> older{"XWAYLAND0", "XWAYLAND1"};
    const std::vector<std::string> named{"XWAYLAND12"};
    const std::vector<std::string> inside{"DP-XWAYLAND0", "xwayland0"};
    const SignCase cases[] = {
        {"a plain X11 session", {.outputNames = plain}, false},
        {"WAYLAND_DISPLAY set", {.waylandDisplay = "wayland-0", .outputNames = plain}, true},
        {"WAYLAND_DISPLAY set but empty", {.waylandDisplay = "", .outputNames = plain}, false},
        {"XDG_SESSION_TYPE wayland", {.sessionType = "wayland", .outputNames = plain}, true},
        {"XDG_SESSION_TYPE x11", {.sessionType = "x11", .outputNames = plain}, false},
        {"XDG_SESSION_TYPE tty", {.sessionType = "tty"}, false},
        {"the XWAYLAND extension (Xwayland 23.1 on)",
         {.xwaylandExtension = true, .outputNames = plain},
         true},
        {"outputs named XWAYLAND0, XWAYLAND1 (older Xwayland)", {.outputNames = older}, true},
        {"an output named XWAYLAND12", {.outputNames = named}, true},
        {"XWAYLAND elsewhere in a name, or in lower case", {.outputNames = inside}, false},
    };
    for (const SignCase& c : cases) {
        EXPECT_EQ(lnx::input::waylandSign(c.signs).has_value(), c.wayland) << c.what;
    }
}

TEST(CurrentDesktop, OneOfTheListedNamesExactly) {
    const struct {
        std::optional<std::string> value; // XDG_CURRENT_DESKTOP; nothing: not set
        bool kde;
    } cases[] = {
        {"KDE", true},       {"GNOME", false},      {"ubuntu:GNOME", false}, {"GNOME:KDE", true},
        {"KDE:GNOME", true}, {":KDE", true},        {"KDE:", true},          {"KDEX", false},
        {"X-KDE", false},    {"kde", false}, // the names are compared as they are written
        {"", false},         {std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lnx::input::desktopListed(c.value, "KDE"), c.kde) << c.value.value_or("(unset)");
    }
}

} // namespace
