// A periodic tick on CLOCK_MONOTONIC, delivered by FLTK's loop.
//
// FLTK 1.3 measures its own timeouts on the wall clock, so a step of the clock (NTP after a
// resume, a user setting it by hand) would shift or bunch the ticks that follow. A Ticker is a
// timerfd with absolute due times on the monotonic clock, which FLTK's loop waits on with the
// X connection (Fl::add_fd): tick k is due at start + k x interval, whatever the wall clock
// does and however late an earlier tick was delivered.
#pragma once

#include "platform/linux/fltk_descriptor_watch.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace lnx {

class Ticker {
public:
    // Starts at once: the first tick one interval from now. onTick runs on FLTK's loop.
    Ticker(std::chrono::nanoseconds interval, std::function<void()> onTick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    Ticker(Ticker&&) = delete;
    Ticker& operator=(Ticker&&) = delete;

    // Starts the count again from now with this interval; a tick that is due but not yet
    // delivered is dropped.
    void restart(std::chrono::nanoseconds interval);

    // The ticks delivered so far, each late one counting once.
    [[nodiscard]] std::int64_t delivered() const { return delivered_; }

private:
    bool ready();

    int fd_ = -1;
    std::int64_t delivered_ = 0;
    std::function<void()> onTick_;
    std::optional<DescriptorWatch> watch_;
};

} // namespace lnx
