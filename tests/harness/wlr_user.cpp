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
// "outputs" (the list again, for a changed layout), "quit"; answers each with
// "<CLOCK_MONOTONIC seconds> ok" once the compositor has it, or "failed <why>".
#include "ext-image-capture-source-v1-client.h" // for the generated code's interfaces
#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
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

// One compositor output and the virtual pointer bound to it. The listener keeps the address of
// this object, so it must not move while events can arrive. The width and height are those of the
// current mode, before the transform is applied.
struct Output {
    // The registry's number for the output, the only thing a removal event gives to find it by.
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    // Null until main's bind makes one, which is how bind tells new outputs from those already
    // served.
    zwlr_virtual_pointer_v1* pointer = nullptr;
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t transform = 0;
};

struct User {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    // Held by pointer so that growing or erasing the vector leaves the other outputs' addresses,
    // known to their listeners, unchanged. A command's output number is a position in this vector.
    std::vector<std::unique_ptr<Output>> outputs;
    zwlr_virtual_pointer_v1* last = nullptr; // the one that moved last: it presses too
};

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

// Runs for each global the registry announces, at the start and again when an output is plugged in
// later, and binds the kinds this client uses.
void global(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
            std::uint32_t version) {
    auto* user = static_cast<User*>(data);
    const std::string_view kind(interface);
    // Version 4 is the first that sends the output's name, which the list prints.
    if (kind == wl_output_interface.name && version >= 4) {
        auto output = std::make_unique<Output>();
        output->global = id;
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, 4));
        // Added before any further dispatch, so the first geometry, mode and name events are not
        // missed.
        wl_output_add_listener(output->output, &outputListener, output.get());
        user->outputs.push_back(std::move(output));
    } else if (kind == wl_seat_interface.name && user->seat == nullptr) {
        user->seat = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
    } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name && version >= 2) {
        user->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, id, &zwlr_virtual_pointer_manager_v1_interface, 2));
    }
}
// The id of a global other than an output matches nothing here. Erasing an output moves the later
// ones down by one, so their numbers change until "outputs" lists them again.
void globalRemove(void* data, wl_registry*, std::uint32_t id) {
    std::erase_if(static_cast<User*>(data)->outputs,
                  [id](const std::unique_ptr<Output>& output) { return output->global == id; });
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
    // The first round trip delivers the globals and sends the binds; the second brings the events
    // of the outputs just bound. With only one, the sizes and names would still be empty in the
    // list.
    wl_display_roundtrip(user.display);
    wl_display_roundtrip(user.display);
    if (user.manager == nullptr || user.seat == nullptr || user.outputs.empty()) {
        std::printf("failed the compositor offers no virtual pointer v2, seat or output\n");
        return 4;
    }
    // Can be called again for every output, since one that has a pointer keeps it.
    const auto bind = [&user](Output& output) {
        if (output.pointer == nullptr) {
            output.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
                user.manager, user.seat, output.output);
        }
    };
    for (const auto& output : user.outputs) {
        bind(*output);
    }
    // Lets the compositor create the pointers before "ready" invites the first command.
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
        // All three numbers must parse and the output must exist; otherwise the line falls through
        // to the "failed unknown" answer.
        if (command == "move" && (words >> index >> x >> y) && index < user.outputs.size()) {
            Output& output = *user.outputs[index];
            // The extent must be turned the same way as in the list, because the compositor places
            // the pointer at x out of width and y out of height. On a 1080 x 1920 output, x 540 is
            // the middle.
            const bool turned = (output.transform & 1) != 0;
            const auto width = static_cast<std::uint32_t>(turned ? output.height : output.width);
            const auto height = static_cast<std::uint32_t>(turned ? output.width : output.height);
            zwlr_virtual_pointer_v1_motion_absolute(output.pointer, milliseconds(),
                                                    static_cast<std::uint32_t>(x),
                                                    static_cast<std::uint32_t>(y), width, height);
            // A frame ends a group of pointer events that belong together; the motion is complete
            // for the compositor only with it.
            zwlr_virtual_pointer_v1_frame(output.pointer);
            user.last = output.pointer;
        } else if ((command == "press" || command == "release") && user.last != nullptr) {
            zwlr_virtual_pointer_v1_button(user.last, milliseconds(), buttonLeft,
                                           command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                              : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(user.last);
        } else if (command == "outputs") {
            // The first round trip picks up outputs that came or went, and the second brings the
            // new ones' names and sizes after they get their pointers. The list is the whole
            // answer, so no "ok" line follows.
            wl_display_roundtrip(user.display);
            for (const auto& output : user.outputs) {
                bind(*output);
            }
            wl_display_roundtrip(user.display);
            listOutputs(user);
            continue;
        } else if (command == "quit") {
            return 0;
        } else {
            std::printf("failed unknown %s\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        // The reply to a round trip comes after the compositor has handled every earlier request,
        // so "ok" means the input has been processed and not merely sent.
        if (wl_display_roundtrip(user.display) < 0) {
            std::printf("failed the compositor closed the connection\n");
            return 4;
        }
        std::printf("%.6f ok\n", monotonicNow());
        // Standard output is fully buffered when it is a pipe, so without the flush the reader
        // would wait for an answer still held here.
        std::fflush(stdout);
    }
    // The end of standard input ends the client just as "quit" does.
    return 0;
}
