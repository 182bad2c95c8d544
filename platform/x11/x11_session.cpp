// The x11 backend's session: the X connection, opened here and then handed to FLTK, and what is
// set up once on it (the program's icon, how FLTK's message boxes look and are placed).
#include "platform/x11/x11_session.h"

#include "platform/x11/x11_desktop_rules.h"
#include "platform/x11/x11_icon.h"
#include "platform/x11/x11_resources.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>

namespace x11 {
namespace {

Session* current = nullptr;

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
        throw std::logic_error("only one x11::Session at a time");
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw NoDisplay(noDisplayReason());
    }
    fl_open_display(display);
    return display;
}

} // namespace

Session::Session()
    : display_(openDisplay())
    , primaryMonitor_(display_, events_) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor) == True;

    Fl_Window::default_xclass("verrimot");
    installProgramIcon();
    // The look of a current GTK desktop rather than FLTK's own of the 1990s.
    Fl::scheme("gtk+");
    Fl::background(0xF6, 0xF5, 0xF4);
    // The server tells every client when the pointer mapping changes (a desktop's left-handed
    // setting switched on or off), so the mapping is read once and not on every click.
    events_.add([this](const XEvent& event) {
        if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
            primaryButton_ = 0;
        }
    });
    current = this;
}

Session::~Session() {
    release();
    current = nullptr;
}

unsigned int Session::primaryButton() {
    if (primaryButton_ == 0) {
        std::array<unsigned char, 256> mapping{};
        const int count = XGetPointerMapping(display_, mapping.data(), mapping.size());
        primaryButton_ = physicalButtonFor(
            1, std::span(mapping).first(static_cast<std::size_t>(std::max(count, 0))));
    }
    return primaryButton_;
}

void Session::release() {
    player_.stop();
    if (display_ != nullptr) {
        XSync(display_, False); // the last clicks and moves reach the server before we go
        fl_close_display();
        display_ = nullptr;
    }
}

Session& session() {
    if (current == nullptr) {
        throw std::logic_error("an x11 platform call was made with no x11::Session");
    }
    return *current;
}

Session* currentSession() {
    return current;
}

} // namespace x11
