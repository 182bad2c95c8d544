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
        const std::string text = std::string("Run-time error: ").append(message);
        endWithErrorBox(text);
    } catch (const std::bad_alloc&) {
        endWithErrorBox("Run-time error: Out of memory");
    }
}

void endWithErrorBox(std::string_view text) {
    try {
        messageBox(text, MessageBoxCritical, "Verrimot");
    } catch (const std::exception& error) {
        // The box itself failed (no memory, no display). The message goes to standard error
        // instead of being lost, and the process still has to end.
        std::fprintf(stderr, "Verrimot: %.*s (no error box: %s)\n", static_cast<int>(text.size()),
                     text.data(), error.what());
    }
    endProcess(1);
}

} // namespace platform
