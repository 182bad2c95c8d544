// The descriptor watch on FLTK's loop (see fltk_descriptor_watch.h).
#include "platform/linux/fltk_descriptor_watch.h"

#include <utility>

#include <FL/Fl.H>

namespace lnx {

DescriptorWatch::DescriptorWatch(int fd, std::function<bool()> handler)
    : fd_(fd)
    , handler_(std::move(handler)) {
    Fl::add_fd(fd_, FL_READ, ready, this);
}

DescriptorWatch::~DescriptorWatch() {
    stop();
}

void DescriptorWatch::stop() {
    if (watching_) {
        Fl::remove_fd(fd_);
        watching_ = false;
    }
}

void DescriptorWatch::ready(int, void* data) {
    auto* self = static_cast<DescriptorWatch*>(data);
    // The handler runs on a copy, and nothing of the watch is touched after a handler that
    // says go on: the watch may be gone by then.
    const std::function<bool()> handler = self->handler_;
    if (!handler()) {
        self->stop();
    }
}

} // namespace lnx
