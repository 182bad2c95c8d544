/*
 * Collects signs of Wayland behind an X display, and ends a start that cannot go on. The
 * environment is asked first; only if it gives no sign is the server queried, and the overload
 * taking WaylandSigns then judges the answers. The refusal passes its fixed text to the shared
 * ending, which uses the current session only to decide whether to try a box.
 */
#include "platform/x11/x11_session_type.h"

#include "platform/platform.h"
#include "platform/x11/x11_desktop_rules.h"
#include "platform/x11/x11_session.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include <X11/extensions/Xrandr.h>

namespace x11 {
namespace {

struct ResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputDeleter {
    void operator()(XRROutputInfo* output) const { XRRFreeOutputInfo(output); }
};

// Without RandR the list is empty. Disconnected outputs are included, as the connection state is
// not tested.
std::vector<std::string> outputNames(Display* display) {
    std::vector<std::string> names;
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) != True) {
        return names;
    }
    const std::unique_ptr<XRRScreenResources, ResourcesDeleter> resources(
        XRRGetScreenResourcesCurrent(display, XDefaultRootWindow(display)));
    // The null test sits in the loop condition, so a failed resource query also gives an empty
    // list.
    for (int i = 0; resources && i < resources->noutput; ++i) {
        const std::unique_ptr<XRROutputInfo, OutputDeleter> output(
            XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (output && output->name != nullptr) {
            names.emplace_back(output->name, static_cast<std::size_t>(output->nameLen));
        }
    }
    return names;
}

} // namespace

std::optional<std::string> waylandSign(Display* display) {
    if (auto sign = waylandEnvironmentSign()) {
        return sign;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    const std::vector<std::string> names = outputNames(display);
    return waylandSign(WaylandSigns{
        .xwaylandExtension =
            XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase) == True,
        .outputNames = names,
    });
}

void refuseWaylandSession() {
    endBeforeStart(waylandRefusal);
}

void endBeforeStart(std::string_view text) {
    // The precision bounds the print, because a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    if (currentSession() != nullptr) {
        // A std::exception from the box must not escape, or the exit below would be skipped.
        try {
            platform::messageBox(text, platform::MessageBoxCritical, "Verrimot");
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Verrimot: no error box could be shown: %s\n", error.what());
        }
    }
    platform::endProcess(1);
}

} // namespace x11
