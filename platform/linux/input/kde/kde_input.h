// KDE Plasma's Wayland session: the pointer placed and clicked through KWin's fake input, and
// read back from a KWin script, in place of XTest and Xlib, whose pointer in Xwayland is a
// pretend one.
#pragma once

#include "platform/linux/input/input.h"

namespace lnx::input::kde {

// Here in a Wayland session whose desktop is KDE (XDG_CURRENT_DESKTOP) and whose session bus has
// KWin; fails when KWin does not grant this program its fake input, or cannot be had.
Offer offer(const Desktop& desktop);
// Without an X display: here where the desktop is KDE and the session bus has KWin.
Recognition recognise();

} // namespace lnx::input::kde
