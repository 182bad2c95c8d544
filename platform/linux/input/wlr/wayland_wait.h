// The one bounded wait of the wlroots path: a round trip to the compositor that gives up after a
// time, so that a compositor that hangs cannot hang the start (wl_display_roundtrip waits for
// ever).
#pragma once

#include <chrono>

struct wl_display;

namespace lnx::input::wlr {

// Sends what is queued and handles what arrives until the compositor has answered everything
// sent before; false when it did not within timeout, or the connection failed.
bool roundTrip(wl_display* display, std::chrono::milliseconds timeout);

} // namespace lnx::input::wlr
