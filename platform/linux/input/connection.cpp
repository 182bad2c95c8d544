// A connection's dispatch, its watch on FLTK's loop and its timed wait (see connection.h).
#include "platform/linux/input/connection.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace lnx::input {

bool pollUntil(std::span<pollfd> fds, Clock::time_point deadline) {
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return false;
        }
        // Rounded up: a wait that ends a little before the deadline would only come back here.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int ready =
            poll(fds.data(), fds.size(),
                 static_cast<int>(std::min<long long>(milliseconds, 24L * 3600 * 1000)));
        if (ready > 0) {
            return true;
        }
        // Anything else than an interruption is no reason to wait: the callers dispatch, and
        // what failed shows there.
        if (ready < 0 && errno != EINTR && errno != EAGAIN) {
            return true;
        }
    }
}

Connection::Connection(std::string name)
    : name_(std::move(name)) {}

void Connection::dispatch() {
    if (live_ && !handle()) {
        fail();
    }
}

void Connection::fail() {
    live_ = false;
    if (watch_) {
        watch_->stop();
    }
}

void Connection::watch(std::function<void()> then) {
    if (!live_) {
        return;
    }
    watch_.emplace(descriptor(), [this, then = std::move(then)] {
        dispatch();
        if (then) {
            then();
        }
        return live_;
    });
}

void Connection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                           std::string_view what) {
    if (!waitFor(done, timeout)) {
        throw OpenError(std::string(what));
    }
}

bool Connection::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        dispatch();
        if (done()) {
            return true;
        }
        if (!live_) {
            throw OpenError(name_ + " closed the connection");
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pollfd ready{descriptor(), events(), 0};
        const std::optional<Clock::time_point> due = dueBy();
        pollUntil({&ready, 1}, due ? std::min(*due, deadline) : deadline);
    }
}

} // namespace lnx::input
