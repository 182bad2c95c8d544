// The second start's box and end (see second_start.h).
#include "runtime/second_start.h"

#include "platform/platform.h"

namespace platform {

void endAsSecondStart() {
    // Before the form exists, so outside any handler: a failing box ends at the boundary.
    raiseEvent([] { messageBox(alreadyRunning, MessageBoxInformation, "Verrimot"); });
    endProcess(0);
}

} // namespace platform
