// A compositor's display read, flushed and asked a round trip (see wayland_display.h).
#include "platform/linux/input/wayland_display.h"

#include "platform/linux/input/connection.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <wayland-client.h>

namespace lnx::input {
namespace {

struct Sync {
    bool done = false;
};

void onDone(void* sync, wl_callback*, std::uint32_t) {
    static_cast<Sync*>(sync)->done = true;
}
constexpr wl_callback_listener syncListener{.done = onDone};

// Handles what is queued; unless that was the answer, waits until deadline for more and handles
// it. False when the connection failed or nothing came in time.
bool handleNext(wl_display* display, const Sync& sync, Clock::time_point deadline) {
    if (wl_display_dispatch_pending(display) < 0) {
        return false;
    }
    if (sync.done || wl_display_prepare_read(display) != 0) {
        return true; // answered, or more queued meanwhile, which the next pass handles
    }
    if (!flushed(display)) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (!pollUntil({&readable, 1}, deadline)) {
        wl_display_cancel_read(display);
        return false;
    }
    return wl_display_read_events(display) >= 0;
}

} // namespace

bool roundTrip(wl_display* display, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Sync sync;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &syncListener, &sync);
    bool ok = true;
    while (ok && !sync.done) {
        ok = handleNext(display, sync, deadline);
    }
    wl_callback_destroy(callback);
    return ok;
}

bool handleArrived(wl_display* display) {
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(display);
    }
    return wl_display_dispatch_pending(display) >= 0;
}

bool flushed(wl_display* display) {
    return wl_display_flush(display) >= 0 || errno == EAGAIN;
}

} // namespace lnx::input
