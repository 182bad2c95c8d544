// The controls' rules, shared by every backend.
#include "runtime/controls.h"

namespace platform {

Form::Form(std::string_view caption, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips)
    : window_(createFormWindow(caption, clientWidthTwips, clientHeightTwips)) {}

Form::~Form() = default;

void Form::Hide() {
    hideFormWindow(*window_);
}

void Label::setText(std::string text) {
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    if (onChange) {
        onChange();
    }
}

Timer::~Timer() {
    if (enabled_) {
        disarmTimer(*this);
    }
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    reschedule();
}

// Setting the interval restarts the count even when the value is the same, so a timer whose
// interval is set right after it is enabled ticks first one new interval after the set.
void Timer::setInterval(std::int32_t intervalMs) {
    interval_ = intervalMs;
    reschedule();
}

void Timer::reschedule() {
    if (enabled_ && interval_ > 0) {
        armTimer(*this, interval_);
    } else {
        disarmTimer(*this);
    }
}

void Timer::raiseTick() {
    if (enabled_ && onTick) {
        raiseEvent(onTick);
    }
}

void deliverTick(Timer& timer) {
    timer.raiseTick();
}

} // namespace platform
