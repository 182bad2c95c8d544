// The form runtime's controls: the form a program's window derives from, a label whose text
// write raises its change event, and a timer that ticks on the UI thread.
//
// They behave the same on every backend, so their rules live here, and the label's change rule
// is the program's movement watch; a backend only supplies the native window behind a Form and
// the scheduling behind a Timer (the event API of platform/platform.h).
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A top-level window. It is created when the form is, not shown until asked (this program
// never asks), and destroyed with it.
class Form {
public:
    Form(std::string_view caption, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    Form(Form&&) = delete;
    Form& operator=(Form&&) = delete;

    void Hide();

private:
    FormWindowHandle window_;
};

// A label that holds a text and raises its change event synchronously inside a write of a text
// that differs from the one held (compared exactly). Writing the same text raises nothing.
class Label {
public:
    explicit Label(std::string text)
        : text_(std::move(text)) {}

    std::function<void()> onChange;

    [[nodiscard]] const std::string& text() const { return text_; }
    void setText(std::string text);

private:
    std::string text_;
};

// A timer control: ticks every interval while enabled, counted from the moment it was enabled
// or its interval was last set. An interval of 0 or less never ticks.
class Timer {
public:
    explicit Timer(std::int32_t intervalMs)
        : interval_(intervalMs) {}
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&&) = delete;
    Timer& operator=(Timer&&) = delete;

    std::function<void()> onTick;

    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] std::int32_t interval() const { return interval_; }
    void setEnabled(bool enabled);
    void setInterval(std::int32_t intervalMs);

private:
    // The backend's delivery of a due tick: runs onTick at the event boundary.
    friend void deliverTick(Timer& timer);
    void raiseTick();

    void reschedule();

    bool enabled_ = false;
    std::int32_t interval_;
};

} // namespace platform
