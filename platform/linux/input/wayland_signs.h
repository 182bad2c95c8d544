// Whether the program runs inside a Wayland session, whatever DISPLAY says: Wayland sessions set
// DISPLAY too, for Xwayland, and there the X calls neither move the real pointer nor see where it
// is; and which desktop the session says it is. The rules are kept apart from Xlib so that they
// can be tested on their own.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's Display, without Xlib.h

namespace lnx::input {

struct WaylandSigns {
    std::optional<std::string> waylandDisplay{}; // WAYLAND_DISPLAY
    std::optional<std::string> sessionType{};    // XDG_SESSION_TYPE
    bool xwaylandExtension = false;              // the X server has the XWAYLAND extension
    std::span<const std::string> outputNames{};  // the X server's RandR output names
};

// The first sign of a Wayland session found, in words for a log or a test, or nothing.
std::optional<std::string> waylandSign(const WaylandSigns& signs);

// The environment's signs alone, for when no X server could be reached.
std::optional<std::string> waylandEnvironmentSign();

// The environment's signs, then the X server's own (is it Xwayland?).
std::optional<std::string> waylandSign(_XDisplay* display);

// Whether desktop is one of the colon-separated names of currentDesktops (XDG_CURRENT_DESKTOP's
// value: "KDE", "ubuntu:GNOME"), compared exactly.
bool desktopListed(const std::optional<std::string>& currentDesktops, std::string_view desktop);
// The same of this session's XDG_CURRENT_DESKTOP.
bool currentDesktopIs(std::string_view desktop);

} // namespace lnx::input
