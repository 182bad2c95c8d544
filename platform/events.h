// The event boundary: where a backend hands an event to the program's handlers.
//
// A run-time error that escapes a handler is shown in the platform's error box and ends the
// process with exit code 1; nothing propagates into the backend's loop or across a C callback.
// Only errors are caught here: a backend's own unwinding (the sim ending a run) passes through.
#pragma once

#include "platform/platform.h"

#include <exception>
#include <new>
#include <string_view>

namespace platform {

// Shows "Run-time error: <message>" in an error box titled "Verrimot" and ends the process
// with exit code 1.
[[noreturn]] void failWithRuntimeError(std::string_view message);

template <class Handler>
void raiseEvent(Handler&& handler) {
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

} // namespace platform
