// X11 sessions: the pointer read and moved with Xlib, the clicks made with XTest.
#pragma once

#include "platform/linux/input/input.h"

namespace lnx::input::x11 {

// Here in a session with no sign of Wayland (wayland_signs.h); fails on an X server without
// the XTest extension, on which the clicks would be lost without a word.
Offer offer(const Desktop& desktop);

} // namespace lnx::input::x11
