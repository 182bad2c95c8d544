// The claim on the desktop (see desktop_claim.h).
#include "platform/linux/desktop_claim.h"

#include "runtime/second_start.h"

#include <utility>

namespace lnx {
namespace {

constexpr const char* selectionName = "_VERRIMOT_RUNNING";

} // namespace

std::optional<DesktopClaim> DesktopClaim::take(Display* display) {
    const Atom selection = XInternAtom(display, selectionName, False);
    // Input-only and never mapped: a window manager has nothing to show or manage.
    const Window owner = XCreateWindow(display, XDefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                       InputOnly, CopyFromParent, 0, nullptr);
    XGrabServer(display);
    const bool free = XGetSelectionOwner(display, selection) == None;
    if (free) {
        XSetSelectionOwner(display, selection, owner, CurrentTime);
    } else {
        XDestroyWindow(display, owner);
    }
    XUngrabServer(display);
    // The other starts wait on the grab: it goes out now, not with the next request.
    XSync(display, False);
    if (!free) {
        return std::nullopt;
    }
    return DesktopClaim(display, owner);
}

DesktopClaim::DesktopClaim(DesktopClaim&& other) noexcept
    : display_(other.display_)
    , owner_(std::exchange(other.owner_, None)) {}

DesktopClaim::~DesktopClaim() {
    if (owner_ != None) {
        // The selection goes with its owner.
        XDestroyWindow(display_, owner_);
        XFlush(display_);
    }
}

DesktopClaim claimDesktop(Display* display) {
    std::optional<DesktopClaim> claim = DesktopClaim::take(display);
    if (!claim) {
        platform::endAsSecondStart();
    }
    return std::move(*claim);
}

} // namespace lnx
