// GNOME's Wayland session: the pointer and the clicks through mutter's remote-desktop API, in
// place of XTest and Xlib, whose pointer in Xwayland is a pretend one that neither moves the
// real pointer nor sees where it is over Wayland windows.
#pragma once

#include "platform/linux/input/input.h"

namespace lnx::input::gnome {

// Here in a Wayland session whose session bus offers mutter's RemoteDesktop and ScreenCast
// interfaces; fails when they are offered but the session cannot be opened.
Offer offer(const Desktop& desktop);
// Without an X display: here where the session bus offers those interfaces.
Recognition recognise();

} // namespace lnx::input::gnome
