// The sessions of compositors built on wlroots (sway, labwc): the pointer placed and clicked
// through a virtual pointer, and read back from image copy capture's cursor sessions, in place of
// XTest and Xlib, whose pointer in Xwayland is a pretend one.
#pragma once

#include "platform/linux/input/input.h"

namespace lnx::input::wlr {

// Here in a Wayland session whose compositor offers any of the wlroots protocols the path uses;
// lacking, with what is missing, when it offers only some of them (or when this build was made
// without the path); fails when they are there but cannot be opened.
Offer offer(const Desktop& desktop);
// Without an X display: the same question of the compositor, answered here, lacking or not
// here as the offer would be, without anything opened.
Recognition recognise();

} // namespace lnx::input::wlr
