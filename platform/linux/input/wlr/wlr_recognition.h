// Whether the session is one of a wlroots compositor's, by what the compositor announces
// (wlr_globals.h), asked on a short connection of its own; the same in a build that has the
// path's Wayland half (wlr_input.cpp) and in one made without it (wlr_left_out.cpp), which
// answers with what it lacks where the other would open.
#pragma once

#include "platform/linux/input/input.h"

#include <functional>

namespace lnx::input::wlr {

// Not here (another compositor, none to ask, or none answering in time), lacking with what is
// missing, a sandbox's (failed, with what the user is told), or here: the compositor offers all
// the path needs. Opens nothing the desktop would show or hold; asked without an X display too.
Recognition seenInGlobals();

// The offer of the session: not here without a Wayland sign; else as seenInGlobals() says, and
// where the compositor offers all the path needs, what open() answers.
Offer offered(const Desktop& desktop, const std::function<Offer()>& open);

} // namespace lnx::input::wlr
