// The ways the Linux build moves, clicks and reads the pointer: one for each kind of session it
// works in (X11; GNOME's Wayland session through mutter's remote desktop; KDE Plasma's through
// KWin's fake input), each in a folder of its own beside this file. The backend chooses one
// before the program shows anything (choose.h) and from then on goes through it alone.
//
// Every path speaks the program's coordinates: pixels of the primary monitor with the origin at
// its top-left corner, in the space the path moves and reads the pointer in. That space is also
// the screen the program measures, so that the click point it computes is where it clicks.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace lnx::input {

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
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
    // Presses or releases the button the user's settings make the primary one; nothing is sent
    // without a live connection.
    virtual void setPrimaryButton(bool pressed) = 0;
    // The primary monitor's size in this path's coordinates.
    virtual Size primaryMonitor() = 0;
};

// What a path answers when it is offered the session: it is open; it is not for this session
// (the next one is asked); or it is, but it cannot be opened, and the reason is what the
// program ends with.
class Offer {
public:
    enum class Answer { opened, notHere, failed };

    static Offer opened(std::unique_ptr<Input> input) {
        return {Answer::opened, std::move(input), {}};
    }
    static Offer notHere() { return {Answer::notHere, nullptr, {}}; }
    static Offer failed(std::string reason) { return {Answer::failed, nullptr, std::move(reason)}; }

    [[nodiscard]] Answer answer() const { return answer_; }
    // The input, once; nullptr unless opened.
    std::unique_ptr<Input> take() { return std::move(input_); }
    // In words for the user; empty unless failed.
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

// The error a path raises while it opens, in words meant for the user.
class OpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lnx::input
