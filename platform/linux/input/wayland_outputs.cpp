// A compositor's outputs as wl_output and xdg-output tell them (see wayland_outputs.h).
#include "platform/linux/input/wayland_outputs.h"

#include "xdg-output-unstable-v1-client.h"

#include <wayland-client.h>

namespace lnx::input {

// Keeps a record for each bound output, filled in by the compositor's events rather than by the
// calls that bind it. Binding queues requests and registers the record's address with the
// listeners, so size, scale and name arrive only in later dispatches. Outputs and the xdg-output
// manager may be announced in either order: whichever comes second triggers the request for the
// logical geometry. Records are held by unique_ptr, so their addresses stay valid for the
// listeners while the list grows or shrinks.
template <>
void Destroy<zxdg_output_manager_v1>::operator()(zxdg_output_manager_v1* manager) const {
    zxdg_output_manager_v1_destroy(manager);
}

namespace {

// The bind takes the lower of this and the announced version: a compositor offering 2 is bound at
// 2, one offering 4 at 3.
constexpr std::uint32_t xdgOutputManagerMax = 3;

void outputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<WaylandOutput*>(data)->transform = transform;
}
void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
    // An output may list several modes; only the one flagged current is kept, so a later mode
    // change overwrites it.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        static_cast<WaylandOutput*>(data)->mode = {width, height};
    }
}
// Does nothing, but must be there: libwayland aborts when an event arrives whose listener entry is
// null.
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<WaylandOutput*>(data)->scale = factor;
}
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
void outputName(void* data, wl_output*, const char* name) {
    static_cast<WaylandOutput*>(data)->name = name;
}
void outputDescription(void*, wl_output*, const char*) {}
#endif
constexpr wl_output_listener outputListener{
    .geometry = outputGeometry,
    .mode = outputMode,
    .done = outputDone,
    .scale = outputScale,
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    .name = outputName,
    .description = outputDescription,
#endif
};

void xdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->logical.x = x;
    output->logical.y = y;
}
void xdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->logical.width = width;
    output->logical.height = height;
}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void* data, zxdg_output_v1*, const char* name) {
    auto* output = static_cast<WaylandOutput*>(data);
    // The name from wl_output wins: this one only fills a gap, whereas outputName overwrites
    // whatever is there, so the order of the two events does not matter.
    if (output->name.empty()) {
        output->name = name;
    }
}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener xdgListener{.logical_position = xdgPosition,
                                              .logical_size = xdgSize,
                                              .done = xdgDone,
                                              .name = xdgName,
                                              .description = xdgDescription};

} // namespace

// The xdg object goes before the wl_output it was made from. Destroying both proxies also ends the
// events that would write into this record.
WaylandOutput::~WaylandOutput() {
    if (xdg != nullptr) {
        zxdg_output_v1_destroy(xdg);
    }
    if (output == nullptr) {
        return;
    }
    // The release request exists only from this version on; for an older binding only the client's
    // proxy can be destroyed.
    if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output);
    } else {
        wl_output_destroy(output);
    }
}

bool WaylandOutputs::isOutput(std::string_view interface) {
    return interface == wl_output_interface.name;
}

void WaylandOutputs::add(std::unique_ptr<WaylandOutput> output, wl_registry* registry,
                         std::uint32_t name, std::uint32_t version) {
    output->global = name;
    output->version = std::min(version, versionMax_);
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, output->version));
    wl_output_add_listener(output->output, &outputListener, output.get());
    // Does nothing while no manager is bound; bindManager then catches up on this output.
    describe(*output);
    outputs_.push_back(std::move(output));
}

void WaylandOutputs::bindManager(wl_registry* registry, std::uint32_t name,
                                 std::string_view interface, std::uint32_t version) {
    if (interface != zxdg_output_manager_v1_interface.name || xdgManager_) {
        return;
    }
    xdgManager_.reset(static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                         std::min(version, xdgOutputManagerMax))));
    for (const auto& output : outputs_) {
        describe(*output);
    }
}

void WaylandOutputs::describe(WaylandOutput& output) {
    // The second test keeps an output from getting two xdg objects, of which only the last would
    // be destroyed.
    if (!xdgManager_ || output.xdg != nullptr) {
        return;
    }
    output.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager_.get(), output.output);
    zxdg_output_v1_add_listener(output.xdg, &xdgListener, &output);
}

std::unique_ptr<WaylandOutput> WaylandOutputs::remove(std::uint32_t name) {
    const auto found =
        std::ranges::find_if(outputs_, [name](const std::unique_ptr<WaylandOutput>& output) {
            return output->global == name;
        });
    if (found == outputs_.end()) {
        return nullptr;
    }
    // Moved out before the erase, which would otherwise destroy the record; the caller now decides
    // how long it lives.
    std::unique_ptr<WaylandOutput> output = std::move(*found);
    outputs_.erase(found);
    return output;
}

// The pointer stays owned by the list, so it must not be used after the output is removed and
// destroyed.
const WaylandOutput* WaylandOutputs::named(std::string_view name) const {
    const auto found =
        std::ranges::find_if(outputs_, [name](const std::unique_ptr<WaylandOutput>& output) {
            return output->name == name;
        });
    return found != outputs_.end() ? found->get() : nullptr;
}

double xPixelsPerLogicalPixel(const XMonitor& xMonitor, std::int32_t logicalWidth) {
    // An X monitor 3840 wide over a logical width of 1920 gives 2.0; a width not yet known, zero
    // or negative, gives 1.0 and avoids dividing by zero.
    return logicalWidth > 0 && xMonitor.width > 0
               ? static_cast<double>(xMonitor.width) / logicalWidth
               : 1.0;
}

} // namespace lnx::input
