// One Verrimot per desktop: the claim a start takes before it touches anything of the desktop's,
// so that a second start can tell that one runs there, say so and end (runtime/second_start.h).
//
// The claim is the ownership of an X selection, _VERRIMOT_RUNNING, on the program's X display.
// Every session the program works in has that display (its boxes are shown there; in a Wayland
// session it is the compositor's Xwayland), and it is the desktop: the pointer the program moves
// is that server's, or that compositor's. So a user's second session (another seat, a nested
// X server or compositor) is another desktop, with a Verrimot of its own, and other users reach
// a desktop only through its X server's access control. The X server drops the selection when
// the owner's connection closes, however the process ended (a crash, a SIGKILL): nothing is
// written anywhere, and nothing outlives the process.
//
// Two starts at the same moment: the look at the owner and the taking of the selection are made
// under a grab of the server, so that no other client's request comes between them.
#pragma once

#include <optional>

#include <X11/Xlib.h>

namespace lnx {

class DesktopClaim {
public:
    // The claim on display's desktop, or nullopt when another Verrimot holds it.
    static std::optional<DesktopClaim> take(Display* display);
    ~DesktopClaim();
    DesktopClaim(const DesktopClaim&) = delete;
    DesktopClaim& operator=(const DesktopClaim&) = delete;
    DesktopClaim(DesktopClaim&& other) noexcept;
    DesktopClaim& operator=(DesktopClaim&&) = delete;

private:
    DesktopClaim(Display* display, Window owner)
        : display_(display)
        , owner_(owner) {}

    Display* display_;
    Window owner_; // the selection's owner: a window of ours that is never shown
};

// The start's step: the claim, or, when another Verrimot runs on this desktop, its box and the
// end of the process (runtime/second_start.h).
DesktopClaim claimDesktop(Display* display);

} // namespace lnx
