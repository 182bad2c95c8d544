// The one FLTK system handler of the backend, dispatching to the handlers its parts added.
#include "platform/linux/fltk_event_hooks.h"

#include <utility>

#include <FL/Fl.H>

namespace lnx {

EventHooks::EventHooks() {
    Fl::add_system_handler(dispatch, this);
}

EventHooks::~EventHooks() {
    Fl::remove_system_handler(dispatch);
}

void EventHooks::add(Handler handler) {
    handlers_.push_back(std::move(handler));
}

// FLTK passes each XEvent it read before it handles it; 0 lets it go on as usual. The signature
// is FLTK's Fl_System_Handler, which takes the event as a plain void pointer.
// cppcheck-suppress constParameterCallback
int EventHooks::dispatch(void* event, void* data) {
    const auto& xevent = *static_cast<const XEvent*>(event);
    for (const Handler& handler : static_cast<EventHooks*>(data)->handlers_) {
        handler(xevent);
    }
    return 0;
}

} // namespace lnx
