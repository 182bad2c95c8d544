// A path's connection to its compositor's Wayland display, from the connect to the disconnect:
// the registry, whose globals the path binds as they are announced; the start's round trips,
// each bounded; every dispatch through the connection's one (connection.h), which reads and
// handles what has arrived without ever blocking and flushes what the handlers queued; and, at
// the end, what is still queued flushed before the disconnect, also when the start failed, so
// that the last release reaches the compositor.
//
// A failure is found once: a display error or a hang-up makes the connection no longer live, a
// round trip then says that the compositor closed the connection, and requests are no longer
// sent. The path's own objects are members of the class derived from this one, so they are all
// destroyed before the display is flushed and closed, whether its start succeeded or threw.
#pragma once

#include "platform/linux/input/connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct wl_display;
struct wl_registry;

namespace lnx::input {

// A Wayland object the path owns, destroyed with the request its protocol has for that (or the
// proxy's plain destroy, where it has none): WaylandObject<wl_seat>. Each object's destroy is
// defined once, beside the code that binds it, as Destroy<wl_seat>::operator().
template <class Object>
struct Destroy {
    void operator()(Object* object) const;
};
template <class Object>
using WaylandObject = std::unique_ptr<Object, Destroy<Object>>;

class WaylandConnection : public Connection {
public:
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;
    WaylandConnection(WaylandConnection&&) = delete;
    WaylandConnection& operator=(WaylandConnection&&) = delete;

    // Returns once the compositor has handled everything sent before; throws OpenError saying
    // what when it does not answer within timeout, or that it closed the connection.
    void roundTrip(std::chrono::milliseconds timeout, std::string_view what);

protected:
    // Connects to the display WAYLAND_DISPLAY names and asks for its globals, which come to
    // global() with the first dispatch; throws OpenError when it cannot be reached. name says
    // whose display it is, in the user's words ("KWin's Wayland display").
    explicit WaylandConnection(const std::string& name);

    [[nodiscard]] wl_display* display() const { return display_.get(); }

    // A global the compositor announces (all of them at the start, one plugged in later), and
    // one it takes away.
    virtual void global(wl_registry* registry, std::uint32_t name, std::string_view interface,
                        std::uint32_t version) = 0;
    virtual void globalRemoved(std::uint32_t name) = 0;
    // After each dispatch that found the connection live: the path's look at what arrived.
    virtual void handled() {}

    // After requests were queued: writes them out; false, and the connection failed, if it is
    // gone. A full socket (the compositor not reading yet) keeps them queued for the next flush.
    bool sent();

    [[nodiscard]] int descriptor() const final;
    bool handle() final;

private:
    struct DisplayListeners;
    struct Disconnect {
        void operator()(wl_display* display) const;
    };

    std::unique_ptr<wl_display, Disconnect> display_;
    WaylandObject<wl_registry> registry_;
};

} // namespace lnx::input
