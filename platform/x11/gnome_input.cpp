// GNOME's remote-desktop input, watched from FLTK's loop.
//
// Implemented:
//  [X] the choice: mutter's interfaces on the session bus, or nothing (the caller refuses).
//  [X] GetCursorPos, SetCursorPos and mouse_event's left button, each after handling what has
//      arrived on both connections; the error box when the session cannot be opened.
// Not implemented:
//  [ ] the xdg-desktop-portal's remote desktop: it asks the user's permission on every start.
#include "platform/x11/gnome_input.h"

#include "platform/x11/x11_session_type.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <FL/Fl.H>

namespace gnome {
namespace {

Input* active = nullptr;

} // namespace

std::unique_ptr<Input> Input::openIfOffered() {
    Bus bus;
    try {
        bus = openSessionBus();
    } catch (const SessionError&) {
        return nullptr; // no session bus: nothing there can be GNOME's
    }
    if (!RemoteDesktop::offeredOn(bus.get())) {
        return nullptr;
    }
    return std::make_unique<Input>(std::move(bus));
}

Input::Input(Bus bus)
    : remote_(std::move(bus))
    , stream_(remote_.streamNode()) {
    if (active != nullptr) {
        throw std::logic_error("only one gnome::Input at a time");
    }
    Fl::add_fd(remote_.descriptor(), FL_READ, onBusReadable, this);
    Fl::add_fd(stream_.descriptor(), FL_READ, onStreamReadable, this);
    active = this;
}

Input::~Input() {
    active = nullptr;
    Fl::remove_fd(stream_.descriptor());
    Fl::remove_fd(remote_.descriptor());
}

void Input::onBusReadable(int, void* self) {
    static_cast<Input*>(self)->remote_.dispatch();
}

void Input::onStreamReadable(int, void* self) {
    static_cast<Input*>(self)->stream_.dispatch();
}

// What has arrived but not yet been handled (FLTK calls the handlers only between events) is
// handled first, so that a Closed or a move that came in just now counts.
void Input::dispatch() {
    remote_.dispatch();
    stream_.dispatch();
}

bool Input::cursorPosition(platform::Point& point) {
    dispatch();
    if (!remote_.live()) {
        return false;
    }
    const auto position = stream_.position();
    if (!position) {
        return false;
    }
    point = {position->x, position->y};
    return true;
}

bool Input::moveCursor(std::int32_t x, std::int32_t y) {
    dispatch();
    if (!remote_.live()) {
        return false;
    }
    remote_.movePointer(x, y);
    return true;
}

void Input::setPrimaryButton(bool pressed) {
    dispatch();
    remote_.setPrimaryButton(pressed);
}

Input* activeInput() {
    return active;
}

void failToOpen(std::string_view reason) {
    const std::string text =
        "Verrimot cannot use GNOME's remote desktop: " + std::string(reason) + ".";
    x11::endBeforeStart(text);
}

} // namespace gnome
