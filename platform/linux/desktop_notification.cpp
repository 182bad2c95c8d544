// The desktop notification: what the server reads in bodies, then the notification, two calls
// on a session bus connection of the notification's own, both within one call's time.
#include "platform/linux/desktop_notification.h"

#include "platform/linux/input/sd_bus.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

namespace lnx {
namespace {

using input::Clock;
using input::Message;

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object = "/org/freedesktop/Notifications";
// The icon and the desktop entry the package installs, by which the server names the program.
constexpr const char* programName = "verrimot";

// A new call of the server's member; nothing where sd-bus cannot make one.
Message newCall(const input::BusConnection& bus, const char* member) {
    sd_bus_message* request = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &request, service, object, service, member) < 0) {
        return nullptr;
    }
    return Message(request);
}

// The answer to request, waited for until deadline; nothing where the call failed, was refused
// (nobody serves notifications: the bus says so at once) or was not answered in time.
Message call(const input::BusConnection& bus, const Message& request, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (!request || left.count() <= 0) {
        return nullptr; // sd-bus would take a time of 0 for its own default of 25 s
    }
    input::BusError error;
    sd_bus_message* answer = nullptr;
    if (sd_bus_call(bus.get(), request.get(), static_cast<std::uint64_t>(left.count()), error.get(),
                    &answer) < 0) {
        return nullptr;
    }
    return Message(answer);
}

// Whether the server reads markup in bodies; nothing where no server answered.
std::optional<bool> readsMarkup(const input::BusConnection& bus, Clock::time_point deadline) {
    const Message reply = call(bus, newCall(bus, "GetCapabilities"), deadline);
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "s") < 0) {
        return std::nullopt;
    }
    bool markup = false;
    const char* capability = nullptr;
    while (sd_bus_message_read(reply.get(), "s", &capability) > 0) {
        markup = markup || std::string_view(capability) == "body-markup";
    }
    return markup;
}

// Throws where the bus cannot be had.
void notify(std::string_view summary, std::string_view body) {
    input::BusConnection bus;
    const Clock::time_point deadline = Clock::now() + input::BusConnection::callTimeout;
    const std::optional<bool> markup = readsMarkup(bus, deadline);
    if (!markup) {
        return;
    }
    const std::string title(summary);
    const std::string text = notificationBody(body, *markup);
    const Message request = newCall(bus, "Notify");
    // No actions; the desktop entry as a hint; a timeout of 0: it stays until closed.
    if (!request ||
        sd_bus_message_append(request.get(), "susssasa{sv}i", "Verrimot", std::uint32_t{0},
                              programName, title.c_str(), text.c_str(), 0U, 1U, "desktop-entry",
                              "s", programName, std::int32_t{0}) < 0) {
        return;
    }
    call(bus, request, deadline);
}

} // namespace

void notifyDesktop(std::string_view summary, std::string_view body) {
    try {
        notify(summary, body);
    } catch (const std::exception&) {
        // No session bus, one that did not welcome the connection, or no memory left for the
        // text: nobody to be seen by, and nothing more to say.
        return;
    }
}

std::string notificationBody(std::string_view text, bool markup) {
    if (!markup) {
        return std::string(text);
    }
    std::string body;
    body.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            body += "&amp;";
            break;
        case '<':
            body += "&lt;";
            break;
        case '>':
            body += "&gt;";
            break;
        default:
            body += c;
        }
    }
    return body;
}

} // namespace lnx
