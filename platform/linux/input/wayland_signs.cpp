// The signs of a Wayland session (the environment's, and the X server's when it is Xwayland), and
// the desktop it says it is.
#include "platform/linux/input/wayland_signs.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace lnx::input {
namespace {

// substr stops at the end of text, so a text shorter than the prefix compares unequal instead of
// reading past it.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// An empty WAYLAND_DISPLAY counts as unset and leaves the decision to the session type, which must
// be exactly "wayland": "x11" or "tty" is no sign.
std::optional<std::string> environmentSign(const std::optional<std::string>& waylandDisplay,
                                           const std::optional<std::string>& sessionType) {
    if (waylandDisplay && !waylandDisplay->empty()) {
        return "WAYLAND_DISPLAY is " + *waylandDisplay;
    }
    if (sessionType && *sessionType == "wayland") {
        return "XDG_SESSION_TYPE is wayland";
    }
    return std::nullopt;
}

// Copies the value, since getenv's pointer may go stale when the environment changes. A variable
// set to nothing comes back as an empty string, not as nullopt, so callers must tell the two apart
// where it matters.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return value;
}

struct ResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputDeleter {
    void operator()(XRROutputInfo* output) const { XRRFreeOutputInfo(output); }
};

// Empty when the server has no RandR or gives no resources, which waylandSign then takes as no
// sign from the outputs.
std::vector<std::string> outputNames(Display* display) {
    std::vector<std::string> names;
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) != True) {
        return names;
    }
    // The Current variant returns what the server already knows, without making it probe the
    // hardware again.
    const std::unique_ptr<XRRScreenResources, ResourcesDeleter> resources(
        XRRGetScreenResourcesCurrent(display, XDefaultRootWindow(display)));
    for (int i = 0; resources && i < resources->noutput; ++i) {
        const std::unique_ptr<XRROutputInfo, OutputDeleter> output(
            XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (output && output->name != nullptr) {
            // The name is copied by its stated length, because the output info that holds it is
            // freed at the end of this turn.
            names.emplace_back(output->name, static_cast<std::size_t>(output->nameLen));
        }
    }
    return names;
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

// The environment is asked first, so the X server is queried only when the variables give no sign.
std::optional<std::string> waylandSign(_XDisplay* display) {
    if (auto sign = waylandEnvironmentSign()) {
        return sign;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    // Kept in a named variable because WaylandSigns holds only a span over it, which must stay
    // valid until the call below returns. The two environment fields stay unset there, having been
    // checked already.
    const std::vector<std::string> names = outputNames(display);
    return waylandSign(WaylandSigns{
        .xwaylandExtension =
            XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase) == True,
        .outputNames = names,
    });
}

bool desktopListed(const std::optional<std::string>& currentDesktops, std::string_view desktop) {
    std::string_view list = currentDesktops ? std::string_view(*currentDesktops) : "";
    while (!list.empty()) {
        // The last name has no colon after it: find then gives npos, and min turns that into the
        // rest of the list.
        const std::size_t end = std::min(list.find(':'), list.size());
        if (list.substr(0, end) == desktop) {
            return true;
        }
        // Steps past the colon too, but never past the end. "ubuntu:GNOME" loses 7 characters and
        // leaves "GNOME"; after that min(6, 5) takes all 5 and the loop ends.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

bool currentDesktopIs(std::string_view desktop) {
    return desktopListed(variable("XDG_CURRENT_DESKTOP"), desktop);
}

} // namespace lnx::input
