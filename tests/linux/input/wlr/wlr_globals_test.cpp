// The rule that decides from the globals a compositor announces whether the wlroots path works
// there, lacks something (and what), or is not for it: the compositors users have, as measured.
#include "platform/linux/input/wlr/wlr_globals.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using lnx::input::wlr::Fit;
using lnx::input::wlr::Globals;

using Announced = std::vector<std::pair<const char*, std::uint32_t>>;

// Hands the pairs to a Globals one at a time, in list order. The version counts as well as the
// name: zwlr_virtual_pointer_manager_v1 stands at 2 in the row that works and at 1 in a row that
// is lacking.
Globals announced(const Announced& list) {
    Globals globals;
    for (const auto& [interface, version] : list) {
        globals.add(interface, version);
    }
    return globals;
}

// Put in front of a row's own globals by with(). It holds wl_output, so the row about a missing
// output has to write its list out in full.
const Announced basics{{"wl_compositor", 6}, {"wl_seat", 9}, {"wl_output", 4}, {"wl_shm", 2}};

// Takes the list by value, so the row's pairs are extended in place and basics stays unchanged for
// the next row. A list of one pair comes back as five, the four basics first.
Announced with(Announced more) {
    more.insert(more.begin(), basics.begin(), basics.end());
    return more;
}

TEST(WlrGlobals, TheCompositorsUsersHave) {
    const struct {
        const char* what;
        Announced globals;
        Fit fit;
        // Each entry is a piece of text to be found in the refusal, not the whole of it. Read only
        // when fit is Fit::lacking; anything else the refusal names goes unnoticed.
        std::vector<std::string> named; // in what the refusal says is missing
        // Comes last and has a default so that rows can leave it out; only the GNOME and KDE
        // Plasma row sets it to false.
        bool wlrootsDesktop = true;     // XDG_CURRENT_DESKTOP names sway, labwc or wlroots
    } cases[] = {
        {"sway 1.12, labwc 0.20 (wlroots 0.20)",
         with({{"zwlr_virtual_pointer_manager_v1", 2},
               {"ext_image_copy_capture_manager_v1", 1},
               {"ext_output_image_capture_source_manager_v1", 1},
               {"wp_security_context_manager_v1", 1}}),
         Fit::works,
         {}},
        // What a client in a security context is offered (measured).
        {"sway 1.12 to a sandboxed client: a capture source, nothing to capture it with",
         with({{"ext_output_image_capture_source_manager_v1", 1},
               {"ext_foreign_toplevel_image_capture_source_manager_v1", 1},
               {"xdg_wm_base", 7}}),
         Fit::sandboxed,
         {}},
        {"labwc 0.20 to a sandboxed client", with({{"xdg_wm_base", 7}}), Fit::sandboxed, {}},
        {"a wlroots compositor that offers none of them to an unsandboxed client",
         with({{"wp_security_context_manager_v1", 1}}),
         Fit::notWlroots,
         {}},
        {"sway 1.10, labwc 0.8 (wlroots 0.18): no image copy capture",
         with({{"zwlr_virtual_pointer_manager_v1", 2}, {"zwlr_screencopy_manager_v1", 3}}),
         Fit::lacking,
         {"ext_image_copy_capture_manager_v1", "ext_output_image_capture_source_manager_v1"}},
        {"a virtual pointer that cannot be bound to an output",
         with({{"zwlr_virtual_pointer_manager_v1", 1},
               {"ext_image_copy_capture_manager_v1", 1},
               {"ext_output_image_capture_source_manager_v1", 1}}),
         Fit::lacking,
         {"zwlr_virtual_pointer_manager_v1 version 2"}},
        {"image copy capture without the virtual pointer",
         with({{"ext_image_copy_capture_manager_v1", 1},
               {"ext_output_image_capture_source_manager_v1", 1}}),
         Fit::lacking,
         {"virtual pointer (zwlr_virtual_pointer_manager_v1)"}},
        {"all of them, but no output at all (every monitor off)",
         {{"wl_seat", 9},
          {"zwlr_virtual_pointer_manager_v1", 2},
          {"ext_image_copy_capture_manager_v1", 1},
          {"ext_output_image_capture_source_manager_v1", 1}},
         Fit::lacking,
         {"output (wl_output)"}},
        {"GNOME's or KDE Plasma's compositor: none of them",
         with({{"zwp_pointer_constraints_v1", 1}, {"org_kde_kwin_fake_input", 4}}),
         Fit::notWlroots,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Globals globals = announced(c.globals);
        EXPECT_EQ(lnx::input::wlr::fit(globals, c.wlrootsDesktop), c.fit);
        // Takes the globals alone, without the desktop, and is called for every row; for
        // Fit::sandboxed and Fit::notWlroots its answer is not checked.
        const std::string said = lnx::input::wlr::lacking(globals);
        if (c.fit == Fit::lacking) {
            // A backward search from position 0 can match only at the very start, so this tests
            // the prefix: the phrase further on in the text would give npos and fail.
            EXPECT_EQ(said.rfind("its compositor offers no ", 0), 0U) << said;
            for (const std::string& name : c.named) {
                EXPECT_NE(said.find(name), std::string::npos) << said;
            }
        } else if (c.fit == Fit::works) {
            EXPECT_EQ(said, "");
        }
    }
}

} // namespace
