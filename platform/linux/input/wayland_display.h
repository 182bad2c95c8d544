// What the Wayland paths do with a compositor's display, written once: handling what has arrived
// without ever blocking and flushing what is queued (their connections' handle(), connection.h),
// and a bounded round trip, on a display that is no such connection (the wlroots offer's short
// look at what the compositor announces; wl_display_roundtrip would wait for ever on a
// compositor that hangs) and on a path's own.
#pragma once

#include <chrono>
#include <string_view>

struct wl_display;

namespace lnx::input {

class Connection;

// Sends what is queued and handles what arrives until the compositor has answered everything
// sent before; false when it did not within timeout, or the connection failed.
bool roundTrip(wl_display* display, std::chrono::milliseconds timeout);

// The same on a path's connection to display, through its one timed wait: throws OpenError
// saying what when the compositor does not answer within timeout, or that the connection was
// lost.
void roundTrip(Connection& connection, wl_display* display, std::chrono::milliseconds timeout,
               std::string_view what);

// Reads and handles whatever has arrived, without blocking; false once the connection has
// failed (a hang-up included: reading is what finds the end of the connection).
bool handleArrived(wl_display* display);

// Sends what is queued; false once the connection has failed. A full socket (the compositor not
// reading yet) leaves the requests queued in libwayland for the next call.
bool flushed(wl_display* display);

} // namespace lnx::input
