// Telling an X11 session from a Wayland one, and refusing the latter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <X11/Xlib.h>

namespace x11 {

// The first sign that this X server is Xwayland or that the session is a Wayland one, in words
// for a log or a test; nothing in a plain X11 session.
std::optional<std::string> waylandSign(Display* display);

// Tells the user that Verrimot cannot work here and how to get a session where it can: on
// standard error, and in an error box when there is a display to show it on. Ends the process
// with exit code 1 once the box is dismissed, before anything has moved.
[[noreturn]] void refuseWaylandSession();

// The one ending of a start that cannot go on: text on standard error, then in an error box
// when there is a display to show it on, then exit code 1.
[[noreturn]] void endBeforeStart(std::string_view text);

} // namespace x11
