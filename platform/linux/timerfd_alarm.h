// A one-shot timer on CLOCK_MONOTONIC, delivered by the program's loops: a timerfd watched as
// every other descriptor is (fltk_descriptor_watch.h), where FLTK's own timeouts would run only
// in FLTK's passes and measure the wall clock.
#pragma once

#include "platform/linux/fltk_descriptor_watch.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace lnx {

class Alarm {
public:
    using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC

    // Set at no time: onDue runs on the loop each time a time set comes.
    explicit Alarm(std::function<void()> onDue);
    ~Alarm();
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;
    Alarm(Alarm&&) = delete;
    Alarm& operator=(Alarm&&) = delete;

    // Rings once at due (at once if it has passed), instead of at any time set before. The
    // same time again costs nothing.
    void setAt(Clock::time_point due);
    // Rings at no time.
    void clear();

private:
    bool ready();
    // An absolute time on the clock, or 0 for none.
    void arm(std::int64_t nanoseconds);

    int fd_ = -1;
    std::optional<Clock::time_point> due_;
    std::function<void()> onDue_;
    std::optional<DescriptorWatch> watch_;
};

} // namespace lnx
