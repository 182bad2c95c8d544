// The wlroots path's opening in a build whose machine lacked the protocols' code (see
// build.cmake): the compositor offers what Verrimot needs, but this copy cannot use it, and the
// refusal says why and where a copy that can is had.
#include "platform/linux/input/wlr/wlr_open.h"

#include <string>

namespace lnx::input::wlr {

namespace {

constexpr const char* leftOut =
    "this copy of Verrimot was built without its wlroots support, since its build machine "
    "lacked " VERRIMOT_WLR_LEFT_OUT "; the package built on Debian 13 or later has it";

} // namespace

Recognition openable() {
    return {Recognition::Answer::lacking, leftOut};
}

// The offer takes openable()'s answer first; this says the same, should it be asked.
Offer open(const Desktop&) {
    return Offer::lacking(leftOut);
}

} // namespace lnx::input::wlr
