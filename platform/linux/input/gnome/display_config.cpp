// mutter's monitors over sd-bus (see the header).
//
// GetCurrentState answers (serial, monitors, logical monitors, properties): each monitor its
// connector and its modes, one of them current; each logical monitor its place, scale, rotation,
// whether it is the primary one and the monitors that show it (more than one when mirrored).
//
// Implemented:
//  [X] the logical monitors with their first monitor's connector and current mode.
//  [X] MonitorsChanged from mutter's own connection, the layout read again then.
// Not implemented:
//  [ ] changing the layout: the program only watches it.
#include "platform/linux/input/gnome/display_config.h"

#include <cstdint>
#include <map>
#include <utility>

namespace lnx::input::gnome {
namespace {

constexpr const char* displayConfigName = "org.gnome.Mutter.DisplayConfig";
constexpr const char* displayConfigPath = "/org/gnome/Mutter/DisplayConfig";

struct Unreadable {};

void check(int result) {
    if (result < 0) {
        throw Unreadable{};
    }
}

// Reads the a{sv} the message is at, calling found(key) with the message at each value's
// variant; found enters and exits it or returns false to skip it.
template <class Found>
void readProperties(sd_bus_message* message, Found found) {
    check(sd_bus_message_enter_container(message, 'a', "{sv}"));
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        check(sd_bus_message_read(message, "s", &key));
        if (!found(key)) {
            check(sd_bus_message_skip(message, "v"));
        }
        check(sd_bus_message_exit_container(message));
    }
    check(sd_bus_message_exit_container(message));
}

struct Mode {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// connector -> its current mode
std::map<std::string, Mode> readMonitors(sd_bus_message* message) {
    std::map<std::string, Mode> modes;
    check(sd_bus_message_enter_container(message, 'a', "((ssss)a(siiddada{sv})a{sv})"));
    while (sd_bus_message_enter_container(message, 'r', "(ssss)a(siiddada{sv})a{sv}") > 0) {
        const char* connector = nullptr;
        const char* vendor = nullptr;
        const char* product = nullptr;
        const char* serial = nullptr;
        check(sd_bus_message_read(message, "(ssss)", &connector, &vendor, &product, &serial));
        check(sd_bus_message_enter_container(message, 'a', "(siiddada{sv})"));
        while (sd_bus_message_enter_container(message, 'r', "siiddada{sv}") > 0) {
            const char* id = nullptr;
            Mode mode;
            double refresh = 0;
            double preferredScale = 0;
            check(sd_bus_message_read(message, "siidd", &id, &mode.width, &mode.height, &refresh,
                                      &preferredScale));
            check(sd_bus_message_skip(message, "ad"));
            bool current = false;
            readProperties(message, [&](const char* key) {
                if (std::string_view(key) != "is-current") {
                    return false;
                }
                int value = 0;
                check(sd_bus_message_read(message, "v", "b", &value));
                current = value != 0;
                return true;
            });
            if (current) {
                modes[connector] = mode;
            }
            check(sd_bus_message_exit_container(message));
        }
        check(sd_bus_message_exit_container(message));
        check(sd_bus_message_skip(message, "a{sv}"));
        check(sd_bus_message_exit_container(message));
    }
    check(sd_bus_message_exit_container(message));
    return modes;
}

MonitorLayout readLogicalMonitors(sd_bus_message* message,
                                  const std::map<std::string, Mode>& modes) {
    MonitorLayout layout;
    check(sd_bus_message_enter_container(message, 'a', "(iiduba(ssss)a{sv})"));
    while (sd_bus_message_enter_container(message, 'r', "iiduba(ssss)a{sv}") > 0) {
        Monitor monitor;
        int primary = 0;
        check(sd_bus_message_read(message, "iidub", &monitor.x, &monitor.y, &monitor.scale,
                                  &monitor.transform, &primary));
        monitor.primary = primary != 0;
        check(sd_bus_message_enter_container(message, 'a', "(ssss)"));
        const char* connector = nullptr;
        const char* vendor = nullptr;
        const char* product = nullptr;
        const char* serial = nullptr;
        while (sd_bus_message_read(message, "(ssss)", &connector, &vendor, &product, &serial) > 0) {
            if (monitor.connector.empty()) {
                monitor.connector = connector;
            }
        }
        check(sd_bus_message_exit_container(message));
        check(sd_bus_message_skip(message, "a{sv}"));
        check(sd_bus_message_exit_container(message));
        const auto mode = modes.find(monitor.connector);
        if (mode != modes.end()) {
            monitor.width = mode->second.width;
            monitor.height = mode->second.height;
        }
        layout.push_back(std::move(monitor));
    }
    check(sd_bus_message_exit_container(message));
    return layout;
}

} // namespace

DisplayConfig::DisplayConfig(BusConnection& bus, std::string owner,
                             std::function<void(LayoutChange)> changed)
    : bus_(bus)
    , owner_(std::move(owner))
    , changed_(std::move(changed)) {
    sd_bus_slot* slot = nullptr;
    const int result =
        sd_bus_match_signal(bus_.get(), &slot, owner_.c_str(), displayConfigPath, displayConfigName,
                            "MonitorsChanged", onMonitorsChanged, this);
    watch_.reset(slot);
    if (result < 0) {
        BusError none;
        throw OpenError("cannot listen to mutter's MonitorsChanged signal: " +
                        none.describe(result));
    }
    layout_ = read();
    if (primaryOf(layout_) == nullptr) {
        throw OpenError("mutter names no primary monitor");
    }
}

MonitorLayout DisplayConfig::read() {
    const Message reply = bus_.call("mutter did not tell the monitors", displayConfigName,
                                    displayConfigPath, displayConfigName, "GetCurrentState");
    try {
        std::uint32_t serial = 0;
        check(sd_bus_message_read(reply.get(), "u", &serial));
        const std::map<std::string, Mode> modes = readMonitors(reply.get());
        return readLogicalMonitors(reply.get(), modes);
    } catch (const Unreadable&) {
        throw OpenError("mutter gave an unreadable answer about the monitors");
    }
}

int DisplayConfig::onMonitorsChanged(sd_bus_message*, void* data, sd_bus_error*) {
    auto& self = *static_cast<DisplayConfig*>(data);
    LayoutChange change = LayoutChange::none;
    try {
        change = compare(self.layout_, self.read());
    } catch (const OpenError&) {
        change = LayoutChange::ended; // monitors it cannot read are not the ones it casts
    }
    self.changed_(change);
    return 0;
}

} // namespace lnx::input::gnome
