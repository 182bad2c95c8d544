// The wlroots path's bounded round trip (see wayland_wait.h).
#include "platform/linux/input/wlr/wayland_wait.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <wayland-client.h>

namespace lnx::input::wlr {
namespace {

// Writes to a local of roundTrip through the listener's data pointer, so the callback must not
// outlive that call.
void onDone(void* done, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(done) = true;
}
constexpr wl_callback_listener syncListener{.done = onDone};

} // namespace

bool roundTrip(wl_display* display, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that a stream of other events cannot stretch the wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    bool done = false;
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &done);
    bool ok = true;
    while (!done && ok) {
        // Reading can be prepared only while no event is queued, hence the dispatching until it
        // succeeds. From then on each way out must either read or cancel.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                ok = false;
                break;
            }
        }
        // The dispatching above may have brought the answer: the prepared read is then cancelled.
        // After a failed dispatch none was prepared.
        if (!ok || done) {
            if (ok) {
                wl_display_cancel_read(display);
            }
            break;
        }
        // EAGAIN means a full socket: the requests stay queued and the next turn flushes again.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        ok = wl_display_read_events(display) >= 0 && wl_display_dispatch_pending(display) >= 0;
    }
    wl_callback_destroy(sync);
    return ok && done;
}

} // namespace lnx::input::wlr
