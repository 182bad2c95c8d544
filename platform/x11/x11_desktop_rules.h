// The rules the x11 backend applies to what it learns of the user's desktop, kept apart from
// Xlib so that each can be tested on its own: which physical button gives a primary click, and
// which signs tell that the program runs inside a Wayland session.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace x11 {

// The physical button to press for a logical (primary) left click, given the server's pointer
// mapping: entry i holds the logical button that physical button i + 1 produces. A left-handed
// mapping ("pointer = 3 2 1") makes it 3. Where no physical button produces button 1, the first
// one is pressed, as before there was any mapping.
unsigned int physicalButtonFor(unsigned int logical, std::span<const unsigned char> mapping);

// What makes a session a Wayland one, whatever DISPLAY says: Wayland sessions set DISPLAY too,
// for Xwayland, and there the X calls neither move the real pointer nor see where it is.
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

// What the user is told when the program refuses a Wayland session, in the box and on
// standard error alike.
extern const std::string_view waylandRefusal;

} // namespace x11
