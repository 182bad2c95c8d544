// What a wlroots compositor must offer for the program to work there, decided from the names and
// versions of the globals it announces: the rule is kept apart from the Wayland connection so
// that it can be tested on its own, and so that a build without the protocols' code can still
// tell what the compositor offers.
//
// The path is chosen by what the compositor offers, not by its name: any compositor with both
// the virtual pointer (version 2, bound to an output) and image copy capture's cursor sessions
// on an output source works, and one that offers only a part of them (sway 1.10, labwc 0.8,
// wayfire) is named with what it lacks.
#pragma once

#include <cstdint>
#include <string>

namespace lnx::input::wlr {

// The versions of the globals that matter, 0 where one is not announced.
struct Globals {
    std::uint32_t virtualPointer = 0;      // zwlr_virtual_pointer_manager_v1
    std::uint32_t imageCopyCapture = 0;    // ext_image_copy_capture_manager_v1
    std::uint32_t outputCaptureSource = 0; // ext_output_image_capture_source_manager_v1
    std::uint32_t securityContext = 0;     // wp_security_context_manager_v1
    std::uint32_t seats = 0;               // how many wl_seat
    std::uint32_t outputs = 0;             // how many wl_output

    // Counts one announced global in.
    void add(std::string_view interface, std::uint32_t version);
};

enum class Fit {
    notWlroots, // none of its protocols: another compositor's session
    sandboxed,  // none of them, as a wlroots compositor hides them from a sandboxed client
    lacking,    // some, not all
    works,
};
// wlrootsDesktop: the session says it is one of a compositor on wlroots (XDG_CURRENT_DESKTOP).
// sway and labwc hide what the path needs, the security context's own manager with it, from a
// client that a security context limits (a sandbox's, wp_security_context_v1); an unsandboxed
// client of theirs is offered that manager.
Fit fit(const Globals& globals, bool wlrootsDesktop = false);

// For sandboxed: what the user is told, whole.
std::string sandboxed();

// For lacking: what is missing, as the refusal's first sentence ends ("its compositor offers
// no ...").
std::string lacking(const Globals& globals);

} // namespace lnx::input::wlr
