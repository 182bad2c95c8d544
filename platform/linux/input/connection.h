// What every connection an input path holds with another process has in common (the session
// bus, a compositor's Wayland display, a PipeWire loop): it is dispatched without blocking, it is
// watched from FLTK's loop once the program runs, and before that, while the path opens, it is
// waited on with a deadline.
//
// A connection fails once: it hangs up, the peer closes it, a read or a write fails. Whoever
// dispatches it (FLTK's loop when its descriptor is readable, the path before it reads the
// pointer, a timed wait) comes through dispatch(), so the failure is found in that one place and
// reported the same way to all of them: from then on the connection is not live, the path
// reports no position (the next tick says farewell), and its descriptor is no longer watched. A
// hung-up descriptor is readable for ever, and one its library closed (sd-bus closes the bus's
// on a hang-up) makes FLTK's select fail at once: either way FLTK's loop would spin a processor,
// handling no tick and no X event again.
#pragma once

#include "platform/linux/fltk_descriptor_watch.h"
#include "platform/linux/input/input.h"

#include <chrono>
#include <functional>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <string_view>

namespace lnx::input {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as poll's timeouts and sd-bus's

// How long the paths give another process to answer: a bus call, a compositor's round trip,
// PipeWire's link and start of a stream, mutter's screen casts. Each answers in milliseconds as
// a rule (a few hundred for the first client of a session), but a busy machine can hold any of
// them up for seconds.
inline constexpr std::chrono::seconds answerLimit{5};

// Waits until one of fds is ready (its revents set) or the deadline has passed, through
// interruptions (EINTR); false at the deadline. Every timed wait of the paths comes down to this.
bool pollUntil(std::span<pollfd> fds, Clock::time_point deadline);

class Connection {
public:
    // name says what the connection is to, in the user's words ("the session bus"), for the
    // error a failure during a wait ends with.
    explicit Connection(std::string name);
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) = delete;
    Connection& operator=(Connection&&) = delete;

    // False for good once the connection has failed.
    [[nodiscard]] bool live() const { return live_; }

    // Handles everything that has arrived, without blocking. A connection found failed is no
    // longer live, and no longer watched.
    void dispatch();

    // From now on FLTK's loop dispatches the connection whenever its descriptor is readable,
    // then calls then (the owner's look at what arrived), until the connection fails.
    void watch(std::function<void()> then = {});
    [[nodiscard]] bool watched() const { return watch_ && watch_->watching(); }

    // Dispatches what arrives until done() holds; before the program runs, while a path opens.
    // Throws OpenError with what (what did not happen, in the user's words: "mutter did not
    // start the screen-cast stream") once timeout has passed, or saying the connection was lost
    // if it fails meanwhile. done() may throw an OpenError of its own.
    void waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                   std::string_view what);
    // The same, but false once timeout has passed, for a wait whose end says something in
    // itself.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

protected:
    // The descriptor to wait on; asked only while the connection is live.
    [[nodiscard]] virtual int descriptor() const = 0;
    // What a wait waits for on it: POLLIN, and POLLOUT while requests are queued for sending.
    [[nodiscard]] virtual short events() const { return POLLIN; }
    // When the connection must be dispatched again even if nothing arrives (a method call's
    // timeout), if ever.
    [[nodiscard]] virtual std::optional<Clock::time_point> dueBy() const { return std::nullopt; }
    // Handles what has arrived, without blocking; false once the connection has failed.
    virtual bool handle() = 0;
    // For a failure found while sending: the same as one found by handle().
    void fail();

private:
    std::string name_;
    std::optional<DescriptorWatch> watch_;
    bool live_ = true;
};

} // namespace lnx::input
