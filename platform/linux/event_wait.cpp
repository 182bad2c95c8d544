// The wait between ticks (see event_wait.h).
#include "platform/linux/event_wait.h"

#include "platform/linux/fltk_descriptor_watch.h"

#include <cstddef>
#include <poll.h>
#include <vector>

#include <FL/Fl.H>

namespace lnx {
namespace {

struct Round {
    // The X connection's request number when Xlib last held nothing that its socket does not
    // show; 0 before the first round, which lets FLTK look first.
    unsigned long settledAt = 0;
    std::vector<DescriptorWatch::Listed> watches;
    std::vector<pollfd> fds;
};

// FLTK's own pass, without waiting: it takes in what the X connection holds, handles every
// descriptor that is ready, and flushes; from then on only a request can bring anything in
// unseen.
void fltkPass(Display* display, Round& round) {
    Fl::check();
    round.settledAt = XNextRequest(display);
}

} // namespace

void waitAndHandle(Display* display) {
    static Round round;
    if (XQLength(display) > 0 || XNextRequest(display) != round.settledAt) {
        fltkPass(display, round);
        return;
    }
    DescriptorWatch::list(round.watches);
    round.fds.clear();
    round.fds.push_back({ConnectionNumber(display), POLLIN, 0});
    for (const DescriptorWatch::Listed& watch : round.watches) {
        round.fds.push_back({watch.fd, POLLIN, 0});
    }
    // An interruption only brings the next round; the termination signals are read from a
    // descriptor, not taken by a handler.
    if (poll(round.fds.data(), round.fds.size(), -1) <= 0) {
        return;
    }
    if (round.fds.front().revents != 0) {
        fltkPass(display, round);
        return;
    }
    // A hung-up or closed descriptor counts as ready: its owner finds the connection gone.
    for (std::size_t i = 0; i < round.watches.size(); ++i) {
        if (round.fds[i + 1].revents != 0) {
            DescriptorWatch::handle(round.watches[i].id);
        }
    }
}

} // namespace lnx
