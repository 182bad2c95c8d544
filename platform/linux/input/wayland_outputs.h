// A compositor's outputs as wl_output and xdg-output tell them, for the Wayland paths: each
// output bound as it is announced, described by xdg-output once its manager is there (whichever
// of the two the compositor announces first), and released when it goes or the path closes, by
// the version it was bound at (wl_output.release came with version 3; an older binding can only
// be destroyed on the client's side).
//
// A path that keeps more of an output (wlroots' cursor sessions) derives its own kind from
// WaylandOutput, whose destructor releases the path's part first.
#pragma once

#include "platform/linux/input/input.h"
#include "platform/linux/input/wayland_connection.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct wl_output;
struct wl_registry;
struct zxdg_output_v1;
struct zxdg_output_manager_v1;

namespace lnx::input {

// An area in the compositor's global logical coordinates (xdg-output's).
struct Area {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Area&) const = default;
};

struct WaylandOutput {
    WaylandOutput() = default;
    virtual ~WaylandOutput(); // the xdg-output, then the output
    WaylandOutput(const WaylandOutput&) = delete;
    WaylandOutput& operator=(const WaylandOutput&) = delete;
    WaylandOutput(WaylandOutput&&) = delete;
    WaylandOutput& operator=(WaylandOutput&&) = delete;

    std::uint32_t global = 0;
    std::uint32_t version = 0; // as bound
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    // The connector ("HEADLESS-1", "Virtual-0", "eDP-1"), as Xwayland names its X monitor:
    // wl_output's own where bound at version 4, which comes first, else xdg-output's.
    std::string name;
    Size mode;              // the current mode, in device pixels
    std::int32_t scale = 1; // wl_output's whole scale
    std::int32_t transform = 0;
    Area logical; // xdg-output's: its place and size in the logical layout
};

// The outputs' globals, bound and followed; the outputs in the order they were announced.
class WaylandOutputs {
public:
    // versionMax: the highest wl_output version the path takes.
    explicit WaylandOutputs(std::uint32_t versionMax)
        : versionMax_(versionMax) {}

    // Binds a global of the outputs': an output (made by make, the path's kind, which is
    // returned), or xdg-output's manager, which then describes every output (nullptr). nullptr,
    // and nothing bound, for any other global.
    template <class Output = WaylandOutput>
    Output* bind(wl_registry* registry, std::uint32_t name, std::string_view interface,
                 std::uint32_t version) {
        if (!isOutput(interface)) {
            bindManager(registry, name, interface, version);
            return nullptr;
        }
        auto output = std::make_unique<Output>();
        Output* made = output.get();
        add(std::move(output), registry, name, version);
        return made;
    }

    // The output of that global taken from the set, released when dropped; nullptr if it is
    // none of theirs.
    std::unique_ptr<WaylandOutput> remove(std::uint32_t name);

    [[nodiscard]] const std::vector<std::unique_ptr<WaylandOutput>>& all() const {
        return outputs_;
    }
    // The output of that name, if there is one now.
    [[nodiscard]] const WaylandOutput* named(std::string_view name) const;

private:
    static bool isOutput(std::string_view interface);
    void add(std::unique_ptr<WaylandOutput> output, wl_registry* registry, std::uint32_t name,
             std::uint32_t version);
    void bindManager(wl_registry* registry, std::uint32_t name, std::string_view interface,
                     std::uint32_t version);
    void describe(WaylandOutput& output);

    std::uint32_t versionMax_;
    WaylandObject<zxdg_output_manager_v1> xdgManager_; // destroyed after the outputs
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
};

// How many X pixels make one logical pixel on an X monitor that shows an output of logicalWidth
// (Xwayland's monitor width over the output's logical width): more than 1 where the compositor
// lets X clients draw in a scaled output's device pixels (at 175 %, 1920 X pixels for 1097
// logical ones); 1 where it scales them itself, and where either width is unknown.
double xPixelsPerLogicalPixel(const XMonitor& xMonitor, std::int32_t logicalWidth);

} // namespace lnx::input
