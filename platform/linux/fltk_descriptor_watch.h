// A descriptor watched for reading from FLTK's loop (Fl::add_fd), as an object that owns the
// registration: the timers' timerfds, the signals' signalfd, and every connection the input
// paths hold (the session bus, a Wayland display, a PipeWire loop).
//
// FLTK waits on all its descriptors in one select. One that has been closed underneath it makes
// that select fail at once, on every pass, and one that has hung up is readable for ever: either
// way no timer and no X event is handled again, while a processor spins. So the watch is
// stopped the moment its owner finds the connection gone (its handler says so), and it removes
// the number it registered, which is still the right one after the descriptor was closed (sd-bus
// closes its own when the bus hangs up).
//
// The watches are also listed here, in the order they were made, for the program's own wait
// between ticks (event_wait.h), which handles them as FLTK's loop does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lnx {

class DescriptorWatch {
public:
    // Watches fd from now on: handler runs on FLTK's loop each time fd is readable, and returns
    // false once the connection behind it has hung up or failed, which ends the watch. A handler
    // may destroy its own watch (a timer stopped from its tick), and then returns true.
    DescriptorWatch(int fd, std::function<bool()> handler);
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;
    DescriptorWatch(DescriptorWatch&&) = delete;
    DescriptorWatch& operator=(DescriptorWatch&&) = delete;

    // Ends the watch; safe to call more than once, and from inside the handler.
    void stop();
    [[nodiscard]] bool watching() const { return watching_; }

    // A watch as the list has it: its descriptor, and a number that no other watch ever has,
    // by which handle() finds it again however the list changed meanwhile.
    struct Listed {
        int fd;
        std::uint64_t id;
    };
    // The watches going on, oldest first (the order in which FLTK calls their handlers), into
    // list, whose room is kept from one call to the next.
    static void list(std::vector<Listed>& list);
    // Runs the handler of the watch numbered id, if it is still going on.
    static void handle(std::uint64_t id);

private:
    static void ready(int fd, void* data);

    int fd_;
    std::uint64_t id_;
    bool watching_ = true;
    std::function<bool()> handler_;
};

} // namespace lnx
