// What is done with a compositor's display, written once: handling what has arrived without ever
// blocking and flushing what is queued (the paths' connections' handle(), wayland_connection.h),
// and a bounded round trip on a display that is no such connection (the wlroots offer's short
// look at what the compositor announces; wl_display_roundtrip would wait for ever on a
// compositor that hangs).
#pragma once

#include <chrono>

struct wl_display;

namespace lnx::input {

// Sends what is queued and handles what arrives until the compositor has answered everything
// sent before; false when it did not within timeout, or the connection failed.
bool roundTrip(wl_display* display, std::chrono::milliseconds timeout);

// Reads and handles whatever has arrived, without blocking; false once the connection has
// failed (a hang-up included: reading is what finds the end of the connection).
bool handleArrived(wl_display* display);

// Sends what is queued; false once the connection has failed. A full socket (the compositor not
// reading yet) leaves the requests queued in libwayland for the next call.
bool flushed(wl_display* display);

} // namespace lnx::input
