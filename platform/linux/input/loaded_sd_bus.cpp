// sd-bus's functions, as the Wayland paths call them, from libsystemd loaded on the first call
// (run_time_library.h). A call of another sd-bus function is one line more here: the program
// is not linked against libsystemd, so a function left out does not link.
//
// The functions that take a variable list of arguments go to the same function's form that
// takes a va_list.
#include "platform/linux/run_time_library.h"

#include <cstdarg>
#include <cstdint>
#include <systemd/sd-bus.h>

namespace {

// The versioned file name is the one a system carries for running programs; the plain
// libsystemd.so comes with the development package. Each function below goes through this one
// object, which the unnamed namespace keeps private to this source.
lnx::RunTimeLibrary libsystemd("libsystemd.so.0");

// The va_list form named so, as its header declares it.
template <class Function>
Function listForm(const char* name) {
    // Function is a pointer type the caller takes with decltype from sd-bus's header, so the
    // compiler checks the arguments of every call made through it. decltype evaluates nothing, so
    // naming the function there leaves no symbol for the linker to find. The string is looked up
    // only at run time and nothing compares it with the type: the two must name the same function,
    // or the call would go out with the wrong signature.
    return libsystemd.function<Function>(name);
}

} // namespace

// clang-format off
VERRIMOT_FORWARD(libsystemd, int, sd_bus_add_match,
                 (sd_bus* bus, sd_bus_slot** slot, const char* match,
                  sd_bus_message_handler_t callback, void* userdata),
                 (bus, slot, match, callback, userdata))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_add_object,
                 (sd_bus* bus, sd_bus_slot** slot, const char* path,
                  sd_bus_message_handler_t callback, void* userdata),
                 (bus, slot, path, callback, userdata))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_call,
                 (sd_bus* bus, sd_bus_message* m, uint64_t usec, sd_bus_error* ret_error,
                  sd_bus_message** reply),
                 (bus, m, usec, ret_error, reply))
VERRIMOT_FORWARD(libsystemd, void, sd_bus_error_free, (sd_bus_error* e), (e))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_error_has_name, (const sd_bus_error* e, const char* name),
                 (e, name))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_error_is_set, (const sd_bus_error* e), (e))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_error_set,
                 (sd_bus_error* e, const char* name, const char* message), (e, name, message))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_flush, (sd_bus* bus), (bus))
VERRIMOT_FORWARD(libsystemd, sd_bus*, sd_bus_flush_close_unref, (sd_bus* bus), (bus))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_get_events, (sd_bus* bus), (bus))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_get_fd, (sd_bus* bus), (bus))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_get_property_string,
                 (sd_bus* bus, const char* destination, const char* path, const char* interface,
                  const char* member, sd_bus_error* ret_error, char** ret),
                 (bus, destination, path, interface, member, ret_error, ret))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_get_timeout, (sd_bus* bus, uint64_t* timeout_usec),
                 (bus, timeout_usec))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_get_unique_name, (sd_bus* bus, const char** unique),
                 (bus, unique))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_is_open, (sd_bus* bus), (bus))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_is_ready, (sd_bus* bus), (bus))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_match_signal,
                 (sd_bus* bus, sd_bus_slot** ret, const char* sender, const char* path,
                  const char* interface, const char* member, sd_bus_message_handler_t callback,
                  void* userdata),
                 (bus, ret, sender, path, interface, member, callback, userdata))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_enter_container,
                 (sd_bus_message* m, char type, const char* contents), (m, type, contents))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_exit_container, (sd_bus_message* m), (m))
VERRIMOT_FORWARD(libsystemd, const char*, sd_bus_message_get_sender, (sd_bus_message* m), (m))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_new_method_call,
                 (sd_bus* bus, sd_bus_message** m, const char* destination, const char* path,
                  const char* interface, const char* member),
                 (bus, m, destination, path, interface, member))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_is_method_call,
                 (sd_bus_message* m, const char* interface, const char* member),
                 (m, interface, member))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_is_method_error,
                 (sd_bus_message* m, const char* name), (m, name))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_peek_type,
                 (sd_bus_message* m, char* type, const char** contents), (m, type, contents))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_read_basic,
                 (sd_bus_message* m, char type, void* p), (m, type, p))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_message_skip, (sd_bus_message* m, const char* types),
                 (m, types))
VERRIMOT_FORWARD(libsystemd, sd_bus_message*, sd_bus_message_unref, (sd_bus_message* m), (m))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_open_user, (sd_bus** ret), (ret))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_process, (sd_bus* bus, sd_bus_message** r), (bus, r))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_release_name, (sd_bus* bus, const char* name),
                 (bus, name))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_request_name,
                 (sd_bus* bus, const char* name, uint64_t flags), (bus, name, flags))
VERRIMOT_FORWARD(libsystemd, int, sd_bus_set_method_call_timeout, (sd_bus* bus, uint64_t usec),
                 (bus, usec))
VERRIMOT_FORWARD(libsystemd, sd_bus_slot*, sd_bus_slot_unref, (sd_bus_slot* slot), (slot))
VERRIMOT_FORWARD(libsystemd, sd_bus*, sd_bus_unref, (sd_bus* bus), (bus))
// clang-format on

// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay,hicpp-vararg,hicpp-no-array-decay):
// the variable lists of sd-bus's own interface, passed on as they came.

extern "C" int sd_bus_call_method(sd_bus* bus, const char* destination, const char* path,
                                  const char* interface, const char* member,
                                  sd_bus_error* ret_error, sd_bus_message** reply,
                                  const char* types, ...) {
    // Looked up once: a static local is initialised on the first call, even if threads race to it,
    // and later calls reuse the pointer.
    static const auto real = listForm<decltype(&sd_bus_call_methodv)>("sd_bus_call_methodv");
    va_list arguments;
    // The list begins after types, the last named parameter, which va_start has to be given.
    va_start(arguments, types);
    // A "..." cannot be handed on to another "...", but a va_list can. The library reads from it
    // as many values as types spells out: "ss" takes two strings, while the "" with which
    // CursorScript::run calls a script's run takes none.
    const int result =
        real(bus, destination, path, interface, member, ret_error, reply, types, arguments);
    // The callee has read from the list, so its state is no longer defined here: va_end is all
    // that may still be done with it, and it must come in the function that called va_start. Hence
    // the result is kept and returned afterwards.
    va_end(arguments);
    return result;
}

// The result says only whether the call could be sent. The answer, or an error in its place,
// reaches callback with userdata during a later processing of the bus. A caller that takes the
// slot owns it, and dropping it cancels the callback: CursorScript keeps it in question_ and lets
// it go first in its destructor.
extern "C" int sd_bus_call_method_async(sd_bus* bus, sd_bus_slot** slot, const char* destination,
                                        const char* path, const char* interface, const char* member,
                                        sd_bus_message_handler_t callback, void* userdata,
                                        const char* types, ...) {
    static const auto real =
        listForm<decltype(&sd_bus_call_method_asyncv)>("sd_bus_call_method_asyncv");
    va_list arguments;
    // callback and userdata are named parameters, so they are not in the list: for isScriptLoaded,
    // with types "s", it holds just the plugin name.
    va_start(arguments, types);
    const int result =
        real(bus, slot, destination, path, interface, member, callback, userdata, types, arguments);
    va_end(arguments);
    return result;
}

// Values in a variable list are widened as C does it: a byte, a 16-bit number or a boolean arrives
// as an int, and a float as a double. The "si" of a call thus needs a const char* and then an int.
extern "C" int sd_bus_message_append(sd_bus_message* m, const char* types, ...) {
    static const auto real = listForm<decltype(&sd_bus_message_appendv)>("sd_bus_message_appendv");
    va_list arguments;
    va_start(arguments, types);
    const int result = real(m, types, arguments);
    va_end(arguments);
    return result;
}

// Here the list holds pointers to write through, each of the size its type letter demands: "b"
// stores a whole int, so onLoadedAnswer passes an int and not a bool. A negative result is an
// error and 0 means the message had nothing more to read, which leaves the caller's variable as it
// was: load() starts its id at -1 and so takes that as a refusal.
extern "C" int sd_bus_message_read(sd_bus_message* m, const char* types, ...) {
    static const auto real = listForm<decltype(&sd_bus_message_readv)>("sd_bus_message_readv");
    va_list arguments;
    va_start(arguments, types);
    const int result = real(m, types, arguments);
    va_end(arguments);
    return result;
}

// Answers the call it is given, with types describing the values sent back. CursorScript::onCall
// passes "", an empty reply that only tells KWin its report arrived.
extern "C" int sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...) {
    static const auto real =
        listForm<decltype(&sd_bus_reply_method_returnv)>("sd_bus_reply_method_returnv");
    va_list arguments;
    va_start(arguments, types);
    // The result goes back unchanged, which matters in a message handler: onCall returns it
    // straight to sd-bus, where a negative value counts as a failure.
    const int result = real(call, types, arguments);
    va_end(arguments);
    return result;
}

// NOLINTEND(cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay,hicpp-vararg,hicpp-no-array-decay)
