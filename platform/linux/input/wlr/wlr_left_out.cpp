// The wlroots path's offer in a build whose machine lacked the protocols' code (see build.cmake),
// in place of wlr_input.cpp's: where the compositor offers what Verrimot needs, this copy cannot
// use it, and the refusal says why and where a copy that can is had.
#include "platform/linux/input/wlr/wlr_input.h"
#include "platform/linux/input/wlr/wlr_recognition.h"

#include <string>

namespace lnx::input::wlr {

namespace {

constexpr const char* leftOut =
    "this copy of Verrimot was built without its wlroots support, since its build machine "
    "lacked " VERRIMOT_WLR_LEFT_OUT "; the package built on Debian 13 or later has it";

} // namespace

Offer offer(const Desktop& desktop) {
    return offered(desktop, [] { return Offer::lacking(leftOut); });
}

Recognition recognise() {
    Recognition seen = seenInGlobals();
    if (seen.answer == Recognition::Answer::here) {
        return {Recognition::Answer::lacking, leftOut};
    }
    return seen;
}

} // namespace lnx::input::wlr
