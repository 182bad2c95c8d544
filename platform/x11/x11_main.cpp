// verrimot, the native X11 build: connects to the X display, refuses a Wayland session, creates
// Form1, raises its load event and dispatches events until the program ends the process.
#include "form/Form1.h"
#include "platform/events.h"
#include "platform/x11/x11_command_line.h"
#include "platform/x11/x11_desktop_rules.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_session_type.h"

#include <cstddef>
#include <cstdio>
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
    // Before the notice: in a Wayland session the program could neither click nor see the
    // user's move, and would go on clicking nothing, or clicking after the user meant it to stop.
    if (x11::waylandSign(session->display())) {
        x11::refuseWaylandSession();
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
