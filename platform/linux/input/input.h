// The ways the Linux build moves, clicks and reads the pointer: one for each kind of session it
// works in (X11; GNOME's and KDE Plasma's Wayland sessions through their compositors' own
// interfaces; wlroots compositors through their protocols), each in a folder of its own beside
// this file. The backend chooses one before the program shows anything (choose.h) and from then
// on goes through it alone.
//
// Every path speaks the program's coordinates: pixels of the primary monitor with the origin at
// its top-left corner, in the space the path moves and reads the pointer in. That space is also
// the screen the program measures, so that the click point it computes is where it clicks.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// Xlib's Display, declared here without the macros of Xlib.h (None, Bool, Status, ...), which
// clash with the names of code that includes this header, tests among them.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name

namespace lnx {
class EventHooks;
class PrimaryMonitor;
} // namespace lnx

namespace lnx::input {

// What the paths look at when they are offered the session, and build on: the backend's X
// connection (every session the program works in has an X server, for its boxes), its event
// hooks and the X server's primary monitor. Without an X display no path is offered anything;
// each is only asked whether the session is its own (Recognition).
struct Desktop {
    _XDisplay* display = nullptr;
    EventHooks* events = nullptr;
    PrimaryMonitor* primary = nullptr;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Size&) const = default;
};

// An X monitor as a box opens on it: its RandR name (Xwayland names the monitor that shows a
// compositor's output after the output) and its width in X pixels.
struct XMonitor {
    std::string name;
    int width = 0;
};

// A point of a monitor, in the pixels of the path that reads it.
struct Position {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

class Input {
public:
    Input() = default;
    virtual ~Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    Input(Input&&) = delete;
    Input& operator=(Input&&) = delete;

    // As GetCursorPos: false, with point untouched, when there is no position to give (the
    // pointer is elsewhere, or the path has lost its connection).
    virtual bool cursorPosition(platform::Point& point) = 0;
    // As SetCursorPos: false when the pointer could not be moved.
    virtual bool moveCursor(std::int32_t x, std::int32_t y) = 0;
    // Where the compositor put the pointer for the program's own placement just made, read once
    // it has handled the placement (platform/shared/pointer_placement.h): as cursorPosition,
    // where the answer comes at once.
    virtual bool placedPosition(platform::Point& point) { return cursorPosition(point); }
    // Presses or releases the button the user's settings make the primary one; nothing is sent
    // without a live connection.
    virtual void setPrimaryButton(bool pressed) = 0;
    // The primary monitor's size in this path's coordinates.
    virtual Size primaryMonitor() = 0;
    // The name of the output the program works on, as Xwayland names the X monitor that shows
    // it: the boxes open there. Empty where that is the X server's primary monitor, or where the
    // output has gone.
    [[nodiscard]] virtual std::string boxesOutput() const { return {}; }
    // How many X pixels make one logical pixel of the desktop on the X monitor a box opens on:
    // more than 1 where the compositor lets X clients draw in a scaled monitor's device pixels,
    // so that the boxes, which are X windows, are drawn that much larger.
    virtual double xPixelsPerLogicalPixel(const XMonitor& monitor) {
        (void)monitor;
        return 1.0;
    }
    // Whether the program's boxes must be shown above a full-screen window on their own, where
    // the compositor keeps a new window below it and gives an X11 window's request to be kept
    // above no heed (sway does).
    [[nodiscard]] virtual bool boxesAboveFullScreen() const { return false; }
    // Just before a box shows: what the desktop needs for the box to take the keyboard, if
    // anything (GNOME Shell leaves its overview, as it does for a program started from it).
    virtual void beforeBoxShows() {}
};

// What a path answers when it is offered the session: it is open; it is not for this session
// (the next one is asked); it is, but it cannot be opened, and the reason is what the program
// ends with; or it is the session's compositor, but that lacks what the program needs, which
// the refusal then names.
class Offer {
public:
    enum class Answer { opened, notHere, failed, lacking };

    static Offer opened(std::unique_ptr<Input> input) {
        return {Answer::opened, std::move(input), {}};
    }
    static Offer notHere() { return {Answer::notHere, nullptr, {}}; }
    static Offer failed(std::string reason) { return {Answer::failed, nullptr, std::move(reason)}; }
    // what: why the program cannot work there, as the refusal's first sentence ends.
    static Offer lacking(std::string what) { return {Answer::lacking, nullptr, std::move(what)}; }

    [[nodiscard]] Answer answer() const { return answer_; }
    // The input, once; nullptr unless opened.
    std::unique_ptr<Input> take() { return std::move(input_); }
    // In words for the user; empty unless failed or lacking.
    [[nodiscard]] const std::string& reason() const { return reason_; }

private:
    Offer(Answer answer, std::unique_ptr<Input> input, std::string reason)
        : answer_(answer)
        , input_(std::move(input))
        , reason_(std::move(reason)) {}

    Answer answer_;
    std::unique_ptr<Input> input_;
    std::string reason_;
};

// What a path tells of a Wayland session in which no X display could be opened: whether the
// session is its own, found out without opening anything the desktop would show or hold (a
// question to the session bus, the compositor's list of globals), since the program cannot go
// on there anyway. Not its session; its session, but its compositor lacks what the path needs
// (what, as Offer::lacking's); its session, where the program cannot work for a reason of its
// own (the whole text, as Offer::failed's: a sandbox that hides what it needs); or its session,
// where the program would work once it had an X display for its boxes.
struct Recognition {
    enum class Answer { notHere, lacking, failed, here };
    Answer answer = Answer::notHere;
    std::string lacks{}; // what is missing where lacking, the whole text where failed; else empty
};

// The error a path raises while it opens, in words meant for the user.
class OpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lnx::input
