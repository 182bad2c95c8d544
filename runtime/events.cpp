// The event boundary: the program's run-time errors turned into the error box and the end.
#include "platform/platform.h"

#include <cstdio>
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
    } catch (const std::exception& error) {
        // The box itself failed (no memory, no display). The message goes to standard error
        // instead of being lost, and the process still has to end.
        std::fprintf(stderr, "Verrimot: run-time error: %.*s (no error box: %s)\n",
                     static_cast<int>(message.size()), message.data(), error.what());
    }
    endProcess(1);
}

} // namespace platform
