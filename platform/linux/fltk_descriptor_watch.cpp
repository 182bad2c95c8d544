// The descriptor watch on FLTK's loop (see fltk_descriptor_watch.h).
#include "platform/linux/fltk_descriptor_watch.h"

#include <algorithm>
#include <utility>

#include <FL/Fl.H>

namespace lnx {
namespace {

// The watches going on, oldest first. The loop runs on one thread.
std::vector<DescriptorWatch*>& going() {
    static std::vector<DescriptorWatch*> watches;
    return watches;
}

std::uint64_t lastId = 0;

} // namespace

DescriptorWatch::DescriptorWatch(int fd, std::function<bool()> handler)
    : fd_(fd)
    , id_(++lastId)
    , handler_(std::move(handler)) {
    going().push_back(this);
    Fl::add_fd(fd_, FL_READ, ready, this);
}

DescriptorWatch::~DescriptorWatch() {
    stop();
}

void DescriptorWatch::stop() {
    if (watching_) {
        Fl::remove_fd(fd_);
        std::erase(going(), this);
        watching_ = false;
    }
}

void DescriptorWatch::list(std::vector<Listed>& list) {
    list.clear();
    for (const DescriptorWatch* watch : going()) {
        list.push_back({watch->fd_, watch->id_});
    }
}

void DescriptorWatch::handle(std::uint64_t id) {
    const auto& watches = going();
    const auto found = std::ranges::find_if(
        watches, [id](const DescriptorWatch* watch) { return watch->id_ == id; });
    if (found != watches.end()) {
        ready((*found)->fd_, *found);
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
