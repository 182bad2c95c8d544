// The backend's own look at the X events FLTK reads: one FLTK system handler that hands every
// event to the small handlers the backend's parts add (the primary monitor's cache, and any
// other part that has to follow a change the server announces), before FLTK handles it.
#pragma once

#include <functional>
#include <vector>

#include <X11/Xlib.h>

namespace lnx {

class EventHooks {
public:
    // A handler sees each event and leaves it to FLTK afterwards, so several can watch the
    // same kind of event (a MappingNotify, say) without taking it from one another.
    using Handler = std::function<void(const XEvent&)>;

    EventHooks();
    ~EventHooks();
    EventHooks(const EventHooks&) = delete;
    EventHooks& operator=(const EventHooks&) = delete;
    EventHooks(EventHooks&&) = delete;
    EventHooks& operator=(EventHooks&&) = delete;

    // Handlers stay for as long as the hooks do and run in the order they were added. They
    // are added while the session is set up, never from inside a handler.
    void add(Handler handler);

private:
    static int dispatch(void* event, void* data);

    std::vector<Handler> handlers_;
};

} // namespace lnx
