// The opening of the wlroots path once its compositor offers all it needs: the real one
// (wlr_session.cpp), or, in a build made without the protocols' code, the one that says so
// (wlr_left_out.cpp). The build links exactly one of them.
#pragma once

#include "platform/linux/input/input.h"

namespace lnx::input::wlr {

// desktop: the backend's.
Offer open(const Desktop& desktop);

} // namespace lnx::input::wlr
