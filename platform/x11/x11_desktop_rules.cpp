/*
 * Picks the physical button for a click and the first sign of a Wayland session, from values
 * handed in by the caller. Both sign functions go through environmentSign, so they rank and word
 * the environment's signs alike. Only waylandEnvironmentSign reads the process environment itself;
 * waylandSign goes on to the X server's signs when the environment gives none.
 */
#include "platform/x11/x11_desktop_rules.h"

#include <algorithm>
#include <cstdlib>

namespace x11 {

unsigned int physicalButtonFor(unsigned int logical, std::span<const unsigned char> mapping) {
    const auto found = std::ranges::find(mapping, logical);
    if (found == mapping.end()) {
        return 1;
    }
    // Indexes count from 0 and buttons from 1: in the mapping 3 2 1, logical button 1 is found at
    // index 2, giving 3.
    return static_cast<unsigned int>(found - mapping.begin()) + 1;
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr shortens the count to fit, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> environmentSign(const std::optional<std::string>& waylandDisplay,
                                           const std::optional<std::string>& sessionType) {
    // An empty WAYLAND_DISPLAY counts as unset, and the session type is still checked.
    if (waylandDisplay && !waylandDisplay->empty()) {
        return "WAYLAND_DISPLAY is " + *waylandDisplay;
    }
    if (sessionType && *sessionType == "wayland") {
        return "XDG_SESSION_TYPE is wayland";
    }
    return std::nullopt;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // A std::string cannot be built from null; a variable set to nothing still comes back as an
    // empty string.
    if (value == nullptr) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> waylandSign(const WaylandSigns& signs) {
    if (auto sign = environmentSign(signs.waylandDisplay, signs.sessionType)) {
        return sign;
    }
    if (signs.xwaylandExtension) {
        return "the X server has the XWAYLAND extension";
    }
    // Xwayland before 23.1 has no extension of its own, but names its outputs XWAYLAND0, ...
    const auto named = std::ranges::find_if(
        signs.outputNames, [](const std::string& name) { return startsWith(name, "XWAYLAND"); });
    if (named != signs.outputNames.end()) {
        return "the X server has an output named " + *named;
    }
    return std::nullopt;
}

std::optional<std::string> waylandEnvironmentSign() {
    return environmentSign(variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"));
}

const std::string_view waylandRefusal =
    "Verrimot cannot work in this Wayland session: there it can neither move the pointer nor "
    "click, nor see where the pointer is. It works in GNOME's Wayland session and in X11 "
    "sessions: log out, choose GNOME or an X11 session on the login screen (the session named "
    "\"on Xorg\" or \"(X11)\"), and start Verrimot again.";

} // namespace x11
