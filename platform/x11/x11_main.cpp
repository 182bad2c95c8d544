// verrimot, the native X11 build: connects to the X display, takes mutter's remote-desktop API
// for the pointer in GNOME's Wayland session and refuses any other Wayland session, creates
// Form1, raises its load event and dispatches events until the program ends the process.
//
// Implemented:
//  [X] --version, --help and usage errors, before any display is opened.
//  [X] in GNOME's Wayland session, mutter's remote desktop for the pointer, opened before the
//      notice; the refusal of any other Wayland session, before the notice.
//  [X] Form1 created and its load event raised at the event boundary; then FLTK's loop for ever.
// Not implemented:
//  [ ] a way out of the loop: the program only ends by ending the process.
#include "form/Form1.h"
#include "platform/x11/gnome_input.h"
#include "platform/x11/x11_command_line.h"
#include "platform/x11/x11_desktop_rules.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_session_type.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>

#include <FL/Fl.H>

int main(int argc, char** argv) {
    if (const auto status = x11::handleCommandLine({argv, static_cast<std::size_t>(argc)})) {
        return *status;
    }
    std::optional<x11::Session> session;
    try {
        session.emplace();
    } catch (const x11::NoDisplay& error) {
        if (x11::waylandEnvironmentSign()) {
            x11::refuseWaylandSession();
        }
        std::fprintf(stderr, "Verrimot needs an X11 display: %s\n", error.what());
        return 1;
    }
    // Before the notice: in a Wayland session the X calls could neither click nor see the
    // user's move, and would go on clicking nothing, or clicking after the user meant it to stop.
    // GNOME's offers a remote-desktop API instead, opened here so that nothing has moved if it
    // cannot be had.
    std::unique_ptr<gnome::Input> gnomeInput;
    if (x11::waylandSign(session->display())) {
        try {
            gnomeInput = gnome::Input::openIfOffered();
        } catch (const gnome::SessionError& error) {
            gnome::failToOpen(error.what());
        }
        if (!gnomeInput) {
            x11::refuseWaylandSession();
        }
    }
    std::optional<Form1> form;
    platform::raiseEvent([&] {
        form.emplace();
        form->Form_Load();
    });
    // The program has no way out of its own but ending the process; with no window shown,
    // FLTK's run() would return at once, so the loop waits for ever itself.
    for (;;) {
        Fl::wait(1e20);
    }
}
