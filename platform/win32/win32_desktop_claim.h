// One Verrimot per Windows session: the claim a start takes before it touches anything, so that
// a second start can tell that one runs, say so and end (runtime/second_start.h).
//
// The claim is a named mutex in the session's namespace (Local\), which every process of the
// user's session sees, and only those: another session (a second user logged in, a remote
// desktop session) is another desktop, with a Verrimot of its own. Windows destroys the mutex
// with the last handle to it, however the process ended (a crash, a kill from the Task
// Manager): nothing is written anywhere, and nothing outlives the process. Creating or opening a
// named object is one step of the kernel's, so two starts at the same moment cannot both take
// it. (Under Wine, each prefix is a Windows machine of its own, with sessions of its own.)
#pragma once

#include <windows.h>

namespace win32 {

class DesktopClaim {
public:
    DesktopClaim() = default;
    // Takes ownership of the mutex handle.
    explicit DesktopClaim(HANDLE mutex)
        : mutex_(mutex) {}
    ~DesktopClaim();
    DesktopClaim(const DesktopClaim&) = delete;
    DesktopClaim& operator=(const DesktopClaim&) = delete;
    DesktopClaim(DesktopClaim&& other) noexcept;
    DesktopClaim& operator=(DesktopClaim&&) = delete;

private:
    HANDLE mutex_ = nullptr;
};

// The start's step: the claim, or, when another Verrimot runs in this session, its box and the
// end of the process (runtime/second_start.h).
DesktopClaim claimDesktop();

} // namespace win32
