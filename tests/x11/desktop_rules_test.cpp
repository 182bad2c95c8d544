// The x11 backend's rules for the user's desktop: which physical button makes a primary click
// under the user's pointer mapping, and which signs mark a Wayland session. Xwayland cannot be
// started on a bare test machine, so its two signs are checked here on the names the server
// would give.
#include "platform/x11/x11_desktop_rules.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Mapping = std::vector<unsigned char>;

struct ButtonCase {
    const char* what;
    Mapping mapping;
    unsigned int physical;
};

TEST(PrimaryButton, IsThePhysicalButtonMappedToTheLogicalLeft) {
    const ButtonCase cases[] = {
        {"the server's default", {1, 2, 3, 4, 5, 6, 7}, 1},
        {"left-handed (pointer = 3 2 1)", {3, 2, 1, 4, 5, 6, 7}, 3},
        {"a left-handed two-button mouse", {2, 1}, 2},
        {"the primary button moved to a side button", {0, 2, 3, 4, 5, 6, 7, 1}, 8},
        {"two physical buttons give a primary click: the first", {1, 2, 1}, 1},
        {"no physical button gives one: the first button", {0, 2, 3}, 1},
        {"no mapping at all", {}, 1},
    };
    for (const ButtonCase& c : cases) {
        EXPECT_EQ(x11::physicalButtonFor(1, c.mapping), c.physical) << c.what;
    }
}

struct SignCase {
    const char* what;
    x11::WaylandSigns signs;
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
        EXPECT_EQ(x11::waylandSign(c.signs).has_value(), c.wayland) << c.what;
    }
}

} // namespace
