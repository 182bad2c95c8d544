#include "platform/events.h"

#include <string>

namespace platform {

void failWithRuntimeError(std::string_view message) {
    try {
        std::string text = "Run-time error: ";
        text += message;
        messageBox(text, MessageBoxCritical, "Verrimot");
    } catch (const std::exception&) {
        // The box itself failed (no memory, no display): the process still has to end.
    }
    endProcess(1);
}

} // namespace platform
