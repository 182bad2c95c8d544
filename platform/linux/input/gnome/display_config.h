// GNOME's monitors, from mutter's org.gnome.Mutter.DisplayConfig on the session bus: read once
// when the path opens, and again on each MonitorsChanged, whose changes monitor_layout.h weighs.
#pragma once

#include "platform/linux/input/gnome/monitor_layout.h"
#include "platform/linux/input/sd_bus.h"

#include <functional>
#include <string>

namespace lnx::input::gnome {

class DisplayConfig {
public:
    // Reads the monitors and listens for their changes, believing only mutter (owner: the unique
    // bus name of mutter's connection); throws OpenError if mutter does not tell them.
    // changed is called from the bus's dispatch with what a change meant, once the new layout
    // has been read.
    DisplayConfig(BusConnection& bus, std::string owner, std::function<void(LayoutChange)> changed);
    ~DisplayConfig() = default;
    DisplayConfig(const DisplayConfig&) = delete;
    DisplayConfig& operator=(const DisplayConfig&) = delete;
    DisplayConfig(DisplayConfig&&) = delete;
    DisplayConfig& operator=(DisplayConfig&&) = delete;

    // The monitors as they were when the path opened: the ones it casts.
    [[nodiscard]] const MonitorLayout& layout() const { return layout_; }

private:
    static int onMonitorsChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    MonitorLayout read();

    BusConnection& bus_;
    std::string owner_;
    std::function<void(LayoutChange)> changed_;
    MonitorLayout layout_;
    Slot watch_;
};

} // namespace lnx::input::gnome
