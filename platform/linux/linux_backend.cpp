// The Linux backend's state: the X connection, opened here and then handed to FLTK, and what is
// set up once on it (the program's icon, how FLTK's message boxes look and are placed); the ends
// of the process that do not come through endProcess (a signal, the X connection lost).
#include "platform/linux/linux_backend.h"

#include "platform/linux/fltk_options.h"
#include "platform/linux/ico_reader.h"
#include "platform/linux/input/choose.h"
#include "platform/linux/linux_resources.h"

#include <chrono>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <future>
#include <string>
#include <thread>

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace lnx {
namespace {

Backend* current = nullptr;

std::string noDisplayReason() {
    const char* name = XDisplayName(nullptr); // DISPLAY's value, empty when it is not set
    if (name != nullptr && *name != '\0') {
        return std::string("cannot open display '") + name + "'";
    }
    return "DISPLAY is not set";
}

// Every window FLTK shows from now on (the message boxes) carries the program's icon, as the
// Windows build's boxes carry the executable's. A missing or unreadable icon leaves the default.
void installProgramIcon() {
    const auto ico = findResource("ICON", "VERRIMOT");
    if (!ico) {
        return;
    }
    const auto icon = decodeIcon(*ico);
    if (!icon) {
        return;
    }
    const Fl_RGB_Image image(icon->rgba.data(), icon->width, icon->height, 4);
    Fl_Window::default_icon(&image); // FLTK converts the pixels into a property of its own
}

// An X server answers a new client at once. One that has accepted the connection but does not
// answer (an Xwayland that hangs as it starts) must not leave the program hanging with nothing
// on the screen; this is for a busy machine, and for an Xwayland its compositor starts on demand.
constexpr std::chrono::seconds displayTimeout{10};

// Opened here, not by FLTK: FLTK would print its own message and exit on a missing display. On
// a thread of its own, since XOpenDisplay has no time limit: if the server does not answer, the
// thread is left waiting and the program ends without it. The ending signals are not blocked
// yet, so until the display answers they end the process as they would any other.
Display* openDisplay() {
    if (current != nullptr) {
        throw std::logic_error("only one lnx::Backend at a time");
    }
    std::promise<Display*> opened;
    std::future<Display*> display = opened.get_future();
    std::thread opener(
        [opened = std::move(opened)]() mutable { opened.set_value(XOpenDisplay(nullptr)); });
    if (display.wait_for(displayTimeout) != std::future_status::ready) {
        opener.detach();
        throw DisplayNotAnswering(std::string("Verrimot cannot start: its X display '") +
                                  XDisplayName(nullptr) + "' did not answer within " +
                                  std::to_string(displayTimeout.count()) + " seconds.");
    }
    opener.join();
    Display* open = display.get();
    if (open == nullptr) {
        throw NoDisplay(noDisplayReason());
    }
    fl_open_display(open);
    // FLTK draws its text with Xft, which uses fontconfig without initialising it: fontconfig
    // 2.17 (Debian unstable) then warns on standard error at the first box.
    FcInit();
    return open;
}

// Xlib's own handler prints "XIO: fatal IO error" and exits without anything undone.
int onDisplayLost(Display*) {
    // Anything of the ending that still speaks to the X server lands here again: end at once.
    static bool ending = false;
    if (ending || current == nullptr) {
        std::_Exit(1);
    }
    ending = true;
    current->displayLost();
    return 0; // not reached: Xlib would exit on a return
}

} // namespace

Backend::Backend()
    : display_(openDisplay())
    , displayName_(XDisplayString(display_))
    , signals_([this](int signal) { endBySignal(signal); })
    , primaryMonitor_(display_, events_) {
    XSetIOErrorHandler(onDisplayLost);
    settleFltkOptions();
    Fl_Window::default_xclass("verrimot");
    installProgramIcon();
    // The look of a current GTK desktop rather than FLTK's own of the 1990s.
    Fl::scheme("gtk+");
    Fl::background(0xF6, 0xF5, 0xF4);
    current = this;
}

Backend::~Backend() {
    release();
    current = nullptr;
}

input::Input& Backend::input() {
    if (!input_) {
        throw std::logic_error("a pointer call was made before an input path was chosen");
    }
    return *input_;
}

void Backend::setPrimaryButton(bool pressed) {
    input().setPrimaryButton(pressed);
    buttonHeld_ = pressed;
}

void Backend::release() {
    // Whatever the sound device does, the end never waits on it.
    player_.abandon();
    if (input_) {
        if (buttonHeld_) {
            input_->setPrimaryButton(false);
            buttonHeld_ = false;
        }
        input_.reset();
    }
    if (display_ != nullptr && !displayGone_) {
        XSync(display_, False); // the last clicks and moves reach the server before we go
        fl_close_display();
    }
    display_ = nullptr;
}

void Backend::displayLost() {
    displayGone_ = true;
    input::endWith("Verrimot lost its connection to the X display '" + displayName_ +
                       "', on which it shows its messages, and has stopped.",
                   false, "Verrimot has stopped");
}

void Backend::endBySignal(int signal) {
    release();
    lnx::endBySignal(signal);
}

Backend& backend() {
    if (current == nullptr) {
        throw std::logic_error("a platform call was made with no lnx::Backend");
    }
    return *current;
}

Backend* currentBackend() {
    return current;
}

} // namespace lnx
