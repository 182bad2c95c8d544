// The event boundary: the program's run-time errors turned into the error box and the end.
#include "platform/platform.h"

#include <exception>
#include <new>
#include <string>

namespace platform {

void raiseEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const RuntimeError& error) {
        failWithRuntimeError(error.what());
    } catch (const std::bad_alloc&) {
        failWithRuntimeError("Out of memory");
    } catch (const std::exception& error) {
        failWithRuntimeError(error.what());
    }
}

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
