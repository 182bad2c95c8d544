// The person at a wlroots desktop (sway, labwc), for the wlroots bed (wlr_bed.py): a virtual
// pointer client of its own, independent of the program, with one virtual pointer bound to each
// output. Its moves and clicks are pointer input to the compositor as a mouse's would be: they
// move the seat's one pointer, reach Wayland and X windows alike, and the program's cursor
// sessions see them.
//
//     wlr_user        (WAYLAND_DISPLAY names the compositor's display)
//
// Says "ready N" and then "output I NAME W H" for each output (its device pixels); reads one
// command a line on standard input: "move I X Y" (output I's device pixels), "press", "release",
// "outputs" (the list again, and new pointers, for a changed layout), "where I" (where the
// compositor says the pointer is on output I, as a cursor session of image copy capture tells a
// client: the answer's last words are "at X Y", or "nowhere"), "sandbox PATH" (a security context
// of the compositor's, listening on PATH: a client connecting there is a sandboxed one, as a
// Flatpak is), "quit"; answers each with "<CLOCK_MONOTONIC seconds> ok" once the compositor has it,
// or "failed <why>".
#include "ext-image-capture-source-v1-client.h"
#include "ext-image-copy-capture-v1-client.h"
#include "security-context-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

// Any process on the same machine that reads this clock can compare its times with those in the
// replies.
double monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Pointer requests carry a 32-bit time in milliseconds, taken here from the same clock as the
// replies.
std::uint32_t milliseconds() {
    return static_cast<std::uint32_t>(monotonicNow() * 1000.0);
}

struct Output {
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    ext_image_capture_source_v1* source = nullptr;
    ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t transform = 0;
    bool inside = false; // the cursor session's word
    std::optional<std::pair<std::int32_t, std::int32_t>> position;
};

struct User {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* seatPointer = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    ext_image_copy_capture_manager_v1* capture = nullptr;
    ext_output_image_capture_source_manager_v1* sources = nullptr;
    wp_security_context_manager_v1* security = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    zwlr_virtual_pointer_v1* last = nullptr; // the one that moved last: it presses too
    std::vector<int> sandboxes;              // the security contexts' close descriptors, kept open
};

void cursorEnter(void* data, ext_image_copy_capture_cursor_session_v1*) {
    static_cast<Output*>(data)->inside = true;
}
void cursorLeave(void* data, ext_image_copy_capture_cursor_session_v1*) {
    static_cast<Output*>(data)->inside = false;
}
void cursorPosition(void* data, ext_image_copy_capture_cursor_session_v1*, std::int32_t x,
                    std::int32_t y) {
    static_cast<Output*>(data)->position = std::pair{x, y};
}
void cursorHotspot(void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t, std::int32_t) {}
constexpr ext_image_copy_capture_cursor_session_v1_listener cursorListener{
    .enter = cursorEnter,
    .leave = cursorLeave,
    .position = cursorPosition,
    .hotspot = cursorHotspot};

// A listening socket at path handed to the compositor as a security context's: the compositor
// limits every client that connects there, until the context's close descriptor is closed.
bool sandbox(User& user, const std::string& path) {
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (user.security == nullptr || listening < 0 || path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    unlink(path.c_str());
    int ends[2] = {-1, -1};
    // NOLINTNEXTLINE(*-reinterpret-cast): the socket API takes its address so
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 8) != 0 || pipe(ends) != 0) {
        close(listening);
        return false;
    }
    wp_security_context_v1* context =
        wp_security_context_manager_v1_create_listener(user.security, listening, ends[1]);
    wp_security_context_v1_set_sandbox_engine(context, "org.verrimot.test");
    wp_security_context_v1_set_app_id(context, "org.verrimot.Verrimot");
    wp_security_context_v1_set_instance_id(context, "1");
    wp_security_context_v1_commit(context);
    wp_security_context_v1_destroy(context);
    close(listening);
    close(ends[1]);
    user.sandboxes.push_back(ends[0]);
    return true;
}

void geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
              std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
          std::int32_t) {
    // An output may announce several modes; only the current one gives its size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        static_cast<Output*>(data)->width = width;
        static_cast<Output*>(data)->height = height;
    }
}
// Nothing here needs this event, but libwayland aborts when an event arrives for a null listener
// entry, so each one gets a function.
void done(void*, wl_output*) {}
void scale(void*, wl_output*, std::int32_t) {}
void name(void* data, wl_output*, const char* text) {
    // Copied into the string, because the text is only valid during the call.
    static_cast<Output*>(data)->name = text;
}
void description(void*, wl_output*, const char*) {}
constexpr wl_output_listener outputListener{.geometry = geometry,
                                            .mode = mode,
                                            .done = done,
                                            .scale = scale,
                                            .name = name,
                                            .description = description};

void global(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
            std::uint32_t version) {
    auto* user = static_cast<User*>(data);
    const std::string_view kind(interface);
    if (kind == wl_output_interface.name && version >= 4) {
        auto output = std::make_unique<Output>();
        output->global = id;
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, 4));
        wl_output_add_listener(output->output, &outputListener, output.get());
        user->outputs.push_back(std::move(output));
    } else if (kind == wl_seat_interface.name && user->seat == nullptr) {
        user->seat = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
    } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name && version >= 2) {
        user->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, id, &zwlr_virtual_pointer_manager_v1_interface, 2));
    } else if (kind == ext_image_copy_capture_manager_v1_interface.name) {
        user->capture = static_cast<ext_image_copy_capture_manager_v1*>(
            wl_registry_bind(registry, id, &ext_image_copy_capture_manager_v1_interface, 1));
    } else if (kind == ext_output_image_capture_source_manager_v1_interface.name) {
        user->sources = static_cast<ext_output_image_capture_source_manager_v1*>(wl_registry_bind(
            registry, id, &ext_output_image_capture_source_manager_v1_interface, 1));
    } else if (kind == wp_security_context_manager_v1_interface.name) {
        user->security = static_cast<wp_security_context_manager_v1*>(
            wl_registry_bind(registry, id, &wp_security_context_manager_v1_interface, 1));
    }
}
void globalRemove(void* data, wl_registry*, std::uint32_t id) {
    std::erase_if(static_cast<User*>(data)->outputs, [id](const std::unique_ptr<Output>& output) {
        if (output->global != id) {
            return false;
        }
        // Nothing more comes to the listeners of what goes with it.
        if (output->cursor != nullptr) {
            ext_image_copy_capture_cursor_session_v1_destroy(output->cursor);
            ext_image_capture_source_v1_destroy(output->source);
        }
        return true;
    });
}
constexpr wl_registry_listener registryListener{.global = global, .global_remove = globalRemove};

void listOutputs(User& user) {
    std::printf("ready %zu\n", user.outputs.size());
    for (std::size_t i = 0; i < user.outputs.size(); ++i) {
        const Output& output = *user.outputs[i];
        // Odd transforms are the quarter turns, flipped or not, and they swap the sides: a 1920 x
        // 1080 mode with transform 1 is listed as 1080 1920.
        const bool turned = (output.transform & 1) != 0;
        std::printf("output %zu %s %d %d\n", i, output.name.c_str(),
                    turned ? output.height : output.width, turned ? output.width : output.height);
    }
    std::fflush(stdout);
}

} // namespace

int main() {
    User user;
    user.display = wl_display_connect(nullptr);
    if (user.display == nullptr) {
        std::printf("failed cannot connect to the compositor\n");
        return 4;
    }
    wl_registry* registry = wl_display_get_registry(user.display);
    wl_registry_add_listener(registry, &registryListener, &user);
    wl_display_roundtrip(user.display);
    wl_display_roundtrip(user.display);
    if (user.manager == nullptr || user.seat == nullptr || user.outputs.empty()) {
        std::printf("failed the compositor offers no virtual pointer v2, seat or output\n");
        return 4;
    }
    const auto bind = [&user](Output& output) {
        if (output.pointer == nullptr) {
            output.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
                user.manager, user.seat, output.output);
        }
        // Once a virtual pointer exists, the seat has a pointer for a cursor session to follow.
        if (output.cursor == nullptr && user.seatPointer != nullptr && user.capture != nullptr &&
            user.sources != nullptr) {
            output.source = ext_output_image_capture_source_manager_v1_create_source(user.sources,
                                                                                     output.output);
            output.cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(
                user.capture, output.source, user.seatPointer);
            ext_image_copy_capture_cursor_session_v1_add_listener(output.cursor, &cursorListener,
                                                                  &output);
        }
    };
    for (const auto& output : user.outputs) {
        bind(*output);
    }
    wl_display_roundtrip(user.display);
    user.seatPointer = wl_seat_get_pointer(user.seat);
    for (const auto& output : user.outputs) {
        bind(*output);
    }
    wl_display_roundtrip(user.display);
    listOutputs(user);
    constexpr std::uint32_t buttonLeft = 0x110;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::size_t index = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (command == "move" && (words >> index >> x >> y) && index < user.outputs.size()) {
            Output& output = *user.outputs[index];
            const bool turned = (output.transform & 1) != 0;
            const auto width = static_cast<std::uint32_t>(turned ? output.height : output.width);
            const auto height = static_cast<std::uint32_t>(turned ? output.width : output.height);
            zwlr_virtual_pointer_v1_motion_absolute(output.pointer, milliseconds(),
                                                    static_cast<std::uint32_t>(x),
                                                    static_cast<std::uint32_t>(y), width, height);
            zwlr_virtual_pointer_v1_frame(output.pointer);
            user.last = output.pointer;
        } else if ((command == "press" || command == "release") && user.last != nullptr) {
            zwlr_virtual_pointer_v1_button(user.last, milliseconds(), buttonLeft,
                                           command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                              : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(user.last);
        } else if (command == "outputs") {
            wl_display_roundtrip(user.display);
            // New pointers for a new layout: labwc maps the pointers it has to no output when
            // the layout changes, and their absolute motion then spans the whole layout.
            for (const auto& output : user.outputs) {
                if (output->pointer != nullptr) {
                    zwlr_virtual_pointer_v1_destroy(output->pointer);
                    output->pointer = nullptr;
                }
                bind(*output);
            }
            user.last = nullptr;
            wl_display_roundtrip(user.display);
            listOutputs(user);
            continue;
        } else if (command == "where" && (words >> index) && index < user.outputs.size()) {
            wl_display_roundtrip(user.display);
            const Output& output = *user.outputs[index];
            if (output.inside && output.position) {
                std::printf("%.6f ok at %d %d\n", monotonicNow(), output.position->first,
                            output.position->second);
            } else {
                std::printf("%.6f ok nowhere\n", monotonicNow());
            }
            std::fflush(stdout);
            continue;
        } else if (command == "sandbox") {
            std::string path;
            words >> path;
            if (!sandbox(user, path)) {
                std::printf("failed no security context at %s\n", path.c_str());
                std::fflush(stdout);
                continue;
            }
        } else if (command == "quit") {
            return 0;
        } else {
            std::printf("failed unknown %s\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        if (wl_display_roundtrip(user.display) < 0) {
            std::printf("failed the compositor closed the connection\n");
            return 4;
        }
        std::printf("%.6f ok\n", monotonicNow());
        std::fflush(stdout);
    }
    return 0;
}
