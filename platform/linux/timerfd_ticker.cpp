// The Ticker: a timerfd on CLOCK_MONOTONIC in FLTK's loop.
//
// The kernel keeps a periodic timerfd on the grid of its first due time and counts the periods
// that passed since the last read. A tick that comes late (a handler held the thread across
// due times, the machine was busy) is delivered once, the periods missed meanwhile are merged
// into it, and the next one falls on the grid again: the rule of a window system's timer.
#include "platform/linux/timerfd_ticker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace lnx {
namespace {

constexpr std::int64_t nanosPerSecond = 1'000'000'000;

timespec toTimespec(std::int64_t nanoseconds) {
    timespec value{};
    value.tv_sec = static_cast<time_t>(nanoseconds / nanosPerSecond);
    value.tv_nsec = static_cast<long>(nanoseconds % nanosPerSecond);
    return value;
}

std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * nanosPerSecond + now.tv_nsec;
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

Ticker::Ticker(std::chrono::nanoseconds interval, std::function<void()> onTick)
    // Non-blocking: a read after the count was reset by a restart finds nothing and waits not.
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    , onTick_(std::move(onTick)) {
    if (fd_ < 0) {
        fail("timerfd_create");
    }
    try {
        restart(interval);
    } catch (...) {
        close(fd_);
        throw;
    }
    watch_.emplace(fd_, [this] { return ready(); });
}

Ticker::~Ticker() {
    watch_.reset();
    close(fd_);
}

void Ticker::restart(std::chrono::nanoseconds interval) {
    const std::int64_t period = std::max<std::int64_t>(interval.count(), 1);
    // Absolute: the first due time is fixed now, and every later one counts from it.
    itimerspec schedule{};
    schedule.it_value = toTimespec(monotonicNow() + period);
    schedule.it_interval = toTimespec(period);
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &schedule, nullptr) != 0) {
        fail("timerfd_settime");
    }
}

bool Ticker::ready() {
    std::uint64_t periods = 0;
    // Read before the tick runs, so that a nested loop (a modal box opened by the handler)
    // waits for the next due time instead of finding this one again. A timerfd never hangs up:
    // the watch goes on whatever the read finds.
    if (read(fd_, &periods, sizeof periods) != static_cast<ssize_t>(sizeof periods) ||
        periods == 0) {
        return true;
    }
    ++delivered_;
    // The handler may restart, or destroy, this ticker: it runs on a copy, and nothing of the
    // ticker is touched after it.
    const std::function<void()> tick = onTick_;
    tick();
    return true;
}

} // namespace lnx
