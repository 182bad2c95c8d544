// What the Wayland paths do with their compositor's connection, written once: a bounded round
// trip for their start (wl_display_roundtrip waits for ever, and a compositor that hangs must
// not hang the program), and, once started, handling what has arrived without ever blocking,
// and flushing what is queued.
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
