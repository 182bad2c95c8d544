// A path's connection to its compositor's Wayland display (see wayland_connection.h).
#include "platform/linux/input/wayland_connection.h"

#include "platform/linux/input/wayland_display.h"

#include <wayland-client.h>

namespace lnx::input {

template <>
void Destroy<wl_registry>::operator()(wl_registry* registry) const {
    wl_registry_destroy(registry);
}
template <>
void Destroy<wl_callback>::operator()(wl_callback* callback) const {
    wl_callback_destroy(callback);
}

void WaylandConnection::Disconnect::operator()(wl_display* display) const {
    wl_display_flush(display); // the last release reaches the compositor before we go
    wl_display_disconnect(display);
}

struct WaylandConnection::DisplayListeners {
    static void global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        static_cast<WaylandConnection*>(self)->global(registry, name, interface, version);
    }
    static void globalRemove(void* self, wl_registry*, std::uint32_t name) {
        static_cast<WaylandConnection*>(self)->globalRemoved(name);
    }
    static constexpr wl_registry_listener registry{.global = global, .global_remove = globalRemove};

    static void synced(void* done, wl_callback*, std::uint32_t) {
        *static_cast<bool*>(done) = true;
    }
    static constexpr wl_callback_listener sync{.done = synced};
};

WaylandConnection::WaylandConnection(const std::string& name)
    : Connection(name)
    , display_(wl_display_connect(nullptr)) {
    if (!display_) {
        throw OpenError("cannot connect to " + name);
    }
    // Its globals come with the first dispatch, once the derived path is there to bind them.
    registry_.reset(wl_display_get_registry(display()));
    wl_registry_add_listener(registry_.get(), &DisplayListeners::registry, this);
}

// The path's objects are gone by now (they are the derived class's); the registry goes, then
// the display is flushed and closed.
WaylandConnection::~WaylandConnection() = default;

int WaylandConnection::descriptor() const {
    return wl_display_get_fd(display());
}

bool WaylandConnection::handle() {
    // What the handlers asked for (a start's next round trip, an output's description) goes
    // out at once too.
    if (!handleArrived(display()) || !sent()) {
        return false;
    }
    handled();
    return true;
}

bool WaylandConnection::sent() {
    if (!flushed(display())) {
        fail();
        return false;
    }
    return true;
}

void WaylandConnection::roundTrip(std::chrono::milliseconds timeout, std::string_view what) {
    bool done = false;
    const WaylandObject<wl_callback> sync(wl_display_sync(display()));
    wl_callback_add_listener(sync.get(), &DisplayListeners::sync, &done);
    // An answer handled in the dispatch that found the connection failed is no answer: the
    // failure is what the caller hears, as every later round trip says it.
    waitUntil([this, &done] { return done && live(); }, timeout, what);
}

} // namespace lnx::input
