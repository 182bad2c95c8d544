// The Linux backend's state: the X connection, opened here and then handed to FLTK, and what is
// set up once on it (the program's icon, how FLTK's message boxes look and are placed).
#include "platform/linux/linux_backend.h"

#include "platform/linux/fltk_options.h"
#include "platform/linux/ico_reader.h"
#include "platform/linux/linux_resources.h"

#include <fontconfig/fontconfig.h>
#include <string>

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

// Opened here, not by FLTK: FLTK would print its own message and exit on a missing display.
Display* openDisplay() {
    if (current != nullptr) {
        throw std::logic_error("only one lnx::Backend at a time");
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw NoDisplay(noDisplayReason());
    }
    fl_open_display(display);
    // FLTK draws its text with Xft, which uses fontconfig without initialising it: fontconfig
    // 2.17 (Debian unstable) then warns on standard error at the first box.
    FcInit();
    return display;
}

} // namespace

Backend::Backend()
    : display_(openDisplay())
    , primaryMonitor_(display_, events_) {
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

void Backend::release() {
    player_.stop();
    if (display_ != nullptr) {
        XSync(display_, False); // the last clicks and moves reach the server before we go
        fl_close_display();
        display_ = nullptr;
    }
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
