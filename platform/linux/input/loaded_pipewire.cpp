// libpipewire's functions, as GNOME's screen casts call them, from the library loaded on the
// first call (run_time_library.h). A call of another of its functions is one line more here:
// the program is not linked against libpipewire, so a function left out does not link.
// (Most of PipeWire's interface is inline functions of its headers, which call through the
// objects' own tables and need nothing here.)
//
// pw_properties_new, which takes its keys and values as a variable list, goes to
// pw_properties_new_dict.
#include "platform/linux/run_time_library.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <pipewire/pipewire.h>
#include <vector>

namespace {

lnx::RunTimeLibrary libpipewire("libpipewire-0.3.so.0");

} // namespace

// clang-format off
VERRIMOT_FORWARD(libpipewire, int, pw_context_add_spa_lib,
                 (struct pw_context* context, const char* factory_regex, const char* lib),
                 (context, factory_regex, lib))
VERRIMOT_FORWARD(libpipewire, struct pw_core*, pw_context_connect,
                 (struct pw_context* context, struct pw_properties* properties,
                  size_t user_data_size),
                 (context, properties, user_data_size))
VERRIMOT_FORWARD(libpipewire, void, pw_context_destroy, (struct pw_context* context), (context))
VERRIMOT_FORWARD(libpipewire, struct pw_impl_module*, pw_context_load_module,
                 (struct pw_context* context, const char* name, const char* args,
                  struct pw_properties* properties),
                 (context, name, args, properties))
VERRIMOT_FORWARD(libpipewire, struct pw_context*, pw_context_new,
                 (struct pw_loop* main_loop, struct pw_properties* props, size_t user_data_size),
                 (main_loop, props, user_data_size))
VERRIMOT_FORWARD(libpipewire, int, pw_core_disconnect, (struct pw_core* core), (core))
VERRIMOT_FORWARD(libpipewire, void, pw_deinit, (void), ())
VERRIMOT_FORWARD(libpipewire, void, pw_init, (int* argc, char** argv[]), (argc, argv))
VERRIMOT_FORWARD(libpipewire, void, pw_loop_destroy, (struct pw_loop* loop), (loop))
VERRIMOT_FORWARD(libpipewire, struct pw_loop*, pw_loop_new, (const struct spa_dict* props),
                 (props))
VERRIMOT_FORWARD(libpipewire, struct pw_properties*, pw_properties_new_dict,
                 (const struct spa_dict* dict), (dict))
VERRIMOT_FORWARD(libpipewire, void, pw_proxy_destroy, (struct pw_proxy* proxy), (proxy))
VERRIMOT_FORWARD(libpipewire, void, pw_stream_add_listener,
                 (struct pw_stream* stream, struct spa_hook* listener,
                  const struct pw_stream_events* events, void* data),
                 (stream, listener, events, data))
VERRIMOT_FORWARD(libpipewire, int, pw_stream_connect,
                 (struct pw_stream* stream, enum pw_direction direction, uint32_t target_id,
                  enum pw_stream_flags flags, const struct spa_pod** params, uint32_t n_params),
                 (stream, direction, target_id, flags, params, n_params))
VERRIMOT_FORWARD(libpipewire, struct pw_buffer*, pw_stream_dequeue_buffer,
                 (struct pw_stream* stream), (stream))
VERRIMOT_FORWARD(libpipewire, void, pw_stream_destroy, (struct pw_stream* stream), (stream))
VERRIMOT_FORWARD(libpipewire, enum pw_stream_state, pw_stream_get_state,
                 (struct pw_stream* stream, const char** error), (stream, error))
VERRIMOT_FORWARD(libpipewire, struct pw_stream*, pw_stream_new,
                 (struct pw_core* core, const char* name, struct pw_properties* props),
                 (core, name, props))
VERRIMOT_FORWARD(libpipewire, int, pw_stream_queue_buffer,
                 (struct pw_stream* stream, struct pw_buffer* buffer), (stream, buffer))
VERRIMOT_FORWARD(libpipewire, int, pw_stream_set_active, (struct pw_stream* stream, bool active),
                 (stream, active))
VERRIMOT_FORWARD(libpipewire, int, pw_stream_update_params,
                 (struct pw_stream* stream, const struct spa_pod** params, uint32_t n_params),
                 (stream, params, n_params))
// clang-format on

// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay,hicpp-vararg,hicpp-no-array-decay):
// the variable list of PipeWire's own interface, read as it came.
extern "C" struct pw_properties* pw_properties_new(const char* key, ...) {
    // Key, value, key, value, ... up to a key that is null.
    std::vector<spa_dict_item> items;
    va_list arguments;
    va_start(arguments, key);
    for (const char* next = key; next != nullptr; next = va_arg(arguments, const char*)) {
        items.push_back(SPA_DICT_ITEM_INIT(next, va_arg(arguments, const char*)));
    }
    va_end(arguments);
    const spa_dict dict = SPA_DICT_INIT(items.data(), static_cast<uint32_t>(items.size()));
    return pw_properties_new_dict(&dict);
}
// NOLINTEND(cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay,hicpp-vararg,hicpp-no-array-decay)
