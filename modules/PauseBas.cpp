#include "modules/PauseBas.h"

#include "platform/platform.h"

namespace PauseBas {

// Between passes the thread sleeps until an event arrives or the time is up, so a pause costs
// no processor time while still dispatching each event as soon as it comes. The test comes
// before the first dispatch, and it is on the clock, not on the wait: a wait that wakes early,
// or a nested handler that holds the thread (a modal box), only changes how many passes it takes.
void Pause(double seconds) {
    const double start = platform::monotonicSeconds();
    for (;;) {
        const double elapsed = platform::monotonicSeconds() - start;
        if (!(elapsed < seconds)) {
            return;
        }
        platform::doEvents();
        platform::waitForEvents(seconds - (platform::monotonicSeconds() - start));
    }
}

} // namespace PauseBas
