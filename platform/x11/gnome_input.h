// The pointer and the clicks in GNOME's Wayland session: mutter's remote-desktop API in place of
// XTest and Xlib, whose pointer in Xwayland is a pretend one that neither moves the real pointer
// nor sees where it is over Wayland windows.
//
// One remote-desktop session, with the primary monitor's screen-cast stream for reading the
// pointer back, is opened before the program shows anything and kept until the process ends.
// Both connections are watched from FLTK's loop, so nothing runs while nothing arrives. Once
// mutter has closed the session, reads fail and clicks are dropped: the next tick finds the
// position gone and deactivates, as it does for a move.
#pragma once

#include "platform/platform.h"
#include "platform/x11/gnome_bus.h"
#include "platform/x11/gnome_cursor_stream.h"
#include "platform/x11/gnome_remote_desktop.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace gnome {

class Input {
public:
    // The input of GNOME's session if its session bus offers mutter's RemoteDesktop and
    // ScreenCast interfaces, else nullptr. Throws SessionError when they are offered but the
    // session cannot be opened.
    static std::unique_ptr<Input> openIfOffered();

    explicit Input(Bus bus);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    Input(Input&&) = delete;
    Input& operator=(Input&&) = delete;

    // The primary monitor's size in the coordinates the pointer is moved and read in: the
    // screen cast's pixels, which on a fractionally scaled monitor are its device pixels
    // while Xwayland's screen is its logical size.
    [[nodiscard]] Size monitorSize() const { return stream_.size(); }

    // As GetCursorPos: false, with point untouched, when there is no position to give.
    bool cursorPosition(platform::Point& point);
    // As SetCursorPos: false when there is no live session to move the pointer with.
    bool moveCursor(std::int32_t x, std::int32_t y);
    // Presses or releases the primary button; nothing without a live session.
    void setPrimaryButton(bool pressed);

private:
    static void onBusReadable(int descriptor, void* self);
    static void onStreamReadable(int descriptor, void* self);
    void dispatch();

    RemoteDesktop remote_;
    CursorStream stream_;
};

// The input in use, or nullptr outside GNOME's Wayland session.
Input* activeInput();

// Tells the user, in an error box and on standard error, that the session could not be opened,
// and ends the process with exit code 1.
[[noreturn]] void failToOpen(std::string_view reason);

} // namespace gnome
