// The opening of the wlroots path once its compositor offers all it needs: the real one
// (wlr_session.cpp), or, in a build made without the protocols' code, the one that says so
// (wlr_left_out.cpp). The build links exactly one of them.
#pragma once

#include "platform/linux/input/input.h"

namespace lnx::input::wlr {

// Whether this copy can open the path where the compositor offers all it needs: here, or,
// in a build without the protocols' code, lacking it. Asked without an X display too.
Recognition openable();

// desktop: the backend's.
Offer open(const Desktop& desktop);

} // namespace lnx::input::wlr
