// The Alarm: a one-shot timerfd on CLOCK_MONOTONIC (see timerfd_alarm.h).
#include "platform/linux/timerfd_alarm.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace lnx {
namespace {

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

Alarm::Alarm(std::function<void()> onDue)
    // Non-blocking: a read after the time was changed finds nothing and waits not.
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    , onDue_(std::move(onDue)) {
    if (fd_ < 0) {
        fail("timerfd_create");
    }
    watch_.emplace(fd_, [this] { return ready(); });
}

Alarm::~Alarm() {
    watch_.reset();
    close(fd_);
}

void Alarm::setAt(Clock::time_point due) {
    if (due_ != due) {
        // steady_clock is CLOCK_MONOTONIC, whose times an absolute timerfd takes as they are;
        // zero would disarm it, so no time is earlier than the first nanosecond.
        const auto since =
            std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
        arm(std::max<std::int64_t>(since.count(), 1));
        due_ = due;
    }
}

void Alarm::clear() {
    if (due_) {
        arm(0);
        due_.reset();
    }
}

void Alarm::arm(std::int64_t nanoseconds) {
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
        fail("timerfd_settime");
    }
}

bool Alarm::ready() {
    std::uint64_t expirations = 0;
    // A timerfd never hangs up: the watch goes on whatever the read finds.
    if (read(fd_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations) ||
        expirations == 0) {
        return true;
    }
    due_.reset();
    // The handler may set the alarm again, or destroy it: it runs on a copy.
    const std::function<void()> due = onDue_;
    due();
    return true;
}

} // namespace lnx
