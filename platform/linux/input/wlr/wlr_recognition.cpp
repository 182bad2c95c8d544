// Whether a session is a wlroots compositor's: what it offers decides, not its name (see
// wlr_recognition.h).
//
// Implemented:
//  [X] a Wayland sign, then the compositor's globals asked for on a connection of their own
//      (bounded: a compositor that hangs does not hang the start); the path's protocols all
//      there, some (named in the refusal), or none (another compositor: not here). Without an
//      X display, the same question alone tells whether the session is one of theirs.
//  [X] a sandboxed client (a Wayland security context, as Flatpak uses), from which sway and
//      labwc hide them all: told that the sandbox hides what Verrimot needs, and how to start it
//      outside.
#include "platform/linux/input/wlr/wlr_recognition.h"

#include "platform/linux/input/connection.h"
#include "platform/linux/input/wayland_display.h"
#include "platform/linux/input/wayland_signs.h"
#include "platform/linux/input/wlr/wlr_globals.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <wayland-client.h>

namespace lnx::input::wlr {
namespace {

void onGlobal(void* globals, wl_registry*, std::uint32_t, const char* interface,
              std::uint32_t version) {
    static_cast<Globals*>(globals)->add(interface, version);
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registryListener{.global = onGlobal,
                                                .global_remove = onGlobalRemove};

// Whether libwayland has a socket to try: without one it says on standard error that
// XDG_RUNTIME_DIR is missing before it gives up, which is no news for the user of a session that
// is refused anyway.
bool socketToTry() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : nullptr;
    };
    const char* display = set("WAYLAND_DISPLAY");
    return set("WAYLAND_SOCKET") != nullptr || (display != nullptr && display[0] == '/') ||
           set("XDG_RUNTIME_DIR") != nullptr;
}

// What the compositor announces; nothing when there is no compositor to ask, or it does not
// answer.
std::optional<Globals> announced() {
    if (!socketToTry()) {
        return std::nullopt;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    const bool answered = roundTrip(display, answerLimit);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        return std::nullopt;
    }
    return globals;
}

} // namespace

Recognition seenInGlobals() {
    const std::optional<Globals> globals = announced();
    if (!globals) {
        return {};
    }
    const bool wlrootsDesktop =
        currentDesktopIs("sway") || currentDesktopIs("labwc") || currentDesktopIs("wlroots");
    switch (fit(*globals, wlrootsDesktop)) {
    case Fit::notWlroots:
        return {};
    case Fit::sandboxed:
        return {Recognition::Answer::failed, sandboxed()};
    case Fit::lacking:
        return {Recognition::Answer::lacking, lacking(*globals)};
    case Fit::works:
        break;
    }
    return {Recognition::Answer::here};
}

Offer offered(const Desktop& desktop, const std::function<Offer()>& open) {
    if (!waylandSign(desktop.display)) {
        return Offer::notHere();
    }
    const Recognition seen = seenInGlobals();
    switch (seen.answer) {
    case Recognition::Answer::notHere:
        return Offer::notHere();
    case Recognition::Answer::lacking:
        return Offer::lacking(seen.lacks);
    case Recognition::Answer::failed:
        return Offer::failed(seen.lacks);
    case Recognition::Answer::here:
        break;
    }
    return open();
}

} // namespace lnx::input::wlr
