// verrimot, the native Linux build: connects to the X display, chooses the input path for this
// session (X11, or a Wayland compositor's own interfaces) or refuses the session, creates Form1,
// raises its load event and dispatches events until the program ends the process.
//
// Implemented:
//  [X] --version, --help and usage errors, before any display is opened.
//  [X] one Verrimot per desktop: the claim taken before anything of the desktop is touched; a
//      second start says that one runs, and ends.
//  [X] the input path chosen, and opened, before the notice; the refusal or the failure told
//      before the notice too, so that nothing has moved.
//  [X] Form1 created and its load event raised at the event boundary; then the loop for ever,
//      which waits as FLTK's does but asks the X connection nothing it has not signalled.
//  [X] a display that does not answer, and the ending signals, handled from the start (the
//      backend's).
//  [X] no X display: why, told on standard error and in a desktop notification (in a session a
//      path recognises as its own, that the boxes need Xwayland there).
// Not implemented:
//  [ ] a way out of the loop: the program only ends by ending the process.
#include "form/Form1.h"
#include "platform/linux/desktop_claim.h"
#include "platform/linux/event_wait.h"
#include "platform/linux/input/choose.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_command_line.h"
#include "platform/platform.h"

#include <cstddef>
#include <optional>

int main(int argc, char** argv) {
    if (const auto status = lnx::handleCommandLine({argv, static_cast<std::size_t>(argc)})) {
        return *status;
    }
    std::optional<lnx::Backend> backend;
    try {
        backend.emplace();
    } catch (const lnx::NoDisplay& error) {
        lnx::input::endWith(lnx::input::noDisplay(lnx::input::paths(), error.what()), false);
    } catch (const lnx::DisplayNotAnswering& error) {
        lnx::input::endWith(error.what(), false);
    }
    // Before the input path is chosen, since choosing it opens a compositor's session, a
    // script or a virtual pointer: a second start touches none of them. It says that Verrimot
    // runs even where it would refuse the session (its environment need not be the first
    // one's): one does run there.
    std::optional<lnx::DesktopClaim> claim = lnx::claimDesktop(backend->display());
    // Before the notice: in a session where no path works the program would go on clicking
    // nothing, or clicking after the user meant it to stop.
    lnx::input::Choice choice = lnx::input::choose(lnx::input::paths(), backend->desktop());
    if (!choice.input) {
        // Nothing will run here: a start made while the reason is shown is not told otherwise.
        claim.reset();
        lnx::input::endWith(choice.ending, true);
    }
    backend->useInput(std::move(choice.input));
    // A signal that came while the path opened ends the program here, before the notice.
    platform::doEvents();

    std::optional<Form1> form;
    platform::raiseEvent([&] {
        form.emplace();
        form->Form_Load();
    });
    // The program has no way out of its own but ending the process; with no window shown,
    // FLTK's run() would return at once, so the loop waits for ever itself.
    for (;;) {
        lnx::waitAndHandle(backend->display());
    }
}
