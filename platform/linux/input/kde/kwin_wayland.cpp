// KWin's Wayland side of KDE Plasma's path (see kwin_wayland.h).
//
// The start is two round trips: the globals are announced and bound (fake input at version 4 at
// most: version 5 only adds a destroy request, which a version 4 binding must not send), then
// the outputs' logical geometry, their names and KWin's output order arrive.
//
// Implemented:
//  [X] fake input's authenticate, pointer_motion_absolute and button, each flushed at once.
//  [X] the primary output (the first of kde_output_order_v1, else the only one) in logical
//      coordinates, and the end of the connection or a change of that layout noticed.
// Not implemented:
//  [ ] relative motion, the keyboard, the wheel: the program only places and clicks.
#include "platform/linux/input/kde/kwin_wayland.h"

#include "fake-input-client.h"
#include "kde-output-order-v1-client.h"
#include "platform/linux/input/wayland_display.h"
#include "xdg-output-unstable-v1-client.h"

#include <algorithm>
#include <poll.h>
#include <string_view>
#include <wayland-client.h>

namespace lnx::input::kde {
namespace {

constexpr std::uint32_t fakeInputMax = 4;
constexpr std::uint32_t outputMax = 3;
constexpr std::uint32_t xdgOutputManagerMax = 3;
constexpr std::uint32_t outputOrderMax = 1;
// KWin answers its two round trips in a few milliseconds (200 ms for the first client of a
// Plasma 5 session); this is for a busy machine.
constexpr std::chrono::seconds startTimeout{5};

} // namespace

struct KwinWayland::Output {
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::string name; // xdg-output's: the connector, e.g. "Virtual-0"
    Area logical;
};

struct Listeners {
    using Output = KwinWayland::Output;

    static void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    }
    static void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t,
                           std::int32_t) {}
    static void outputDone(void*, wl_output*) {}
    static void outputScale(void*, wl_output*, std::int32_t) {}
    static constexpr wl_output_listener output{
        .geometry = outputGeometry,
        .mode = outputMode,
        .done = outputDone,
        .scale = outputScale,
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
        // Events of wl_output version 4, which is not bound: xdg-output gives the name.
        .name = nullptr,
        .description = nullptr,
#endif
    };

    static void xdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* output = static_cast<Output*>(data);
        output->logical.x = x;
        output->logical.y = y;
    }
    static void xdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        auto* output = static_cast<Output*>(data);
        output->logical.width = width;
        output->logical.height = height;
    }
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void* data, zxdg_output_v1*, const char* name) {
        static_cast<Output*>(data)->name = name;
    }
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdgOutput{.logical_position = xdgPosition,
                                                       .logical_size = xdgSize,
                                                       .done = xdgDone,
                                                       .name = xdgName,
                                                       .description = xdgDescription};

    static void orderOutput(void* data, kde_output_order_v1*, const char* name) {
        static_cast<KwinWayland*>(data)->pendingOrder_.emplace_back(name);
    }
    static void orderDone(void* data, kde_output_order_v1*) {
        auto* self = static_cast<KwinWayland*>(data);
        self->order_ = std::move(self->pendingOrder_);
        self->pendingOrder_.clear();
    }
    static constexpr kde_output_order_v1_listener order{.output = orderOutput, .done = orderDone};

    static constexpr wl_registry_listener registry{.global = KwinWayland::onGlobal,
                                                   .global_remove = KwinWayland::onGlobalRemove};
    static constexpr wl_callback_listener sync{.done = KwinWayland::onSynced};
};

KwinWayland::KwinWayland()
    : Connection("KWin's Wayland display")
    , display_(wl_display_connect(nullptr)) {
    if (display_ == nullptr) {
        throw OpenError("cannot connect to KWin's Wayland display");
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::registry, this);
    sync_ = wl_display_sync(display_);
    wl_callback_add_listener(sync_, &Listeners::sync, this);
    sent();
    waitUntil([this] { return started_; }, startTimeout, "KWin's Wayland display did not answer");
    const Output* output = primaryOutput();
    if (output == nullptr || output->logical.width <= 0 || output->logical.height <= 0) {
        throw OpenError("KWin did not say where its primary output is");
    }
    primary_ = output->logical;
    primaryName_ = output->name;
    watching_ = true;
}

KwinWayland::~KwinWayland() {
    if (fakeInput_ != nullptr) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(fakeInput_)); // NOLINT(*-reinterpret-cast)
    }
    for (const auto& output : outputs_) {
        if (output->xdg != nullptr) {
            zxdg_output_v1_destroy(output->xdg);
        }
        wl_output_destroy(output->output);
    }
    if (orderObject_ != nullptr) {
        kde_output_order_v1_destroy(orderObject_);
    }
    if (xdgManager_ != nullptr) {
        zxdg_output_manager_v1_destroy(xdgManager_);
    }
    if (sync_ != nullptr) {
        wl_callback_destroy(sync_);
    }
    wl_registry_destroy(registry_);
    wl_display_flush(display_); // the last release reaches KWin before we go
    wl_display_disconnect(display_);
}

int KwinWayland::descriptor() const {
    return wl_display_get_fd(display_);
}

void KwinWayland::onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                           const char* interface, std::uint32_t version) {
    auto* self = static_cast<KwinWayland*>(data);
    const std::string_view id(interface);
    // Absolute motion came with version 3.
    if (id == org_kde_kwin_fake_input_interface.name && self->fakeInput_ == nullptr &&
        version >= 3) {
        self->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
            registry, name, &org_kde_kwin_fake_input_interface, std::min(version, fakeInputMax)));
    } else if (id == wl_output_interface.name) {
        auto output = std::make_unique<Output>();
        output->global = name;
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, outputMax)));
        wl_output_add_listener(output->output, &Listeners::output, output.get());
        if (self->xdgManager_ != nullptr) {
            self->addXdgOutput(*output);
        }
        self->outputs_.push_back(std::move(output));
    } else if (id == zxdg_output_manager_v1_interface.name && self->xdgManager_ == nullptr) {
        self->xdgManager_ = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                             std::min(version, xdgOutputManagerMax)));
        for (const auto& output : self->outputs_) {
            self->addXdgOutput(*output);
        }
    } else if (id == kde_output_order_v1_interface.name && self->orderObject_ == nullptr) {
        self->orderObject_ = static_cast<kde_output_order_v1*>(wl_registry_bind(
            registry, name, &kde_output_order_v1_interface, std::min(version, outputOrderMax)));
        kde_output_order_v1_add_listener(self->orderObject_, &Listeners::order, self);
    }
}

void KwinWayland::addXdgOutput(Output& output) {
    if (output.xdg != nullptr) {
        return;
    }
    output.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager_, output.output);
    zxdg_output_v1_add_listener(output.xdg, &Listeners::xdgOutput, &output);
}

void KwinWayland::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<KwinWayland*>(data);
    std::erase_if(self->outputs_, [name](const std::unique_ptr<Output>& output) {
        if (output->global != name) {
            return false;
        }
        if (output->xdg != nullptr) {
            zxdg_output_v1_destroy(output->xdg);
        }
        wl_output_release(output->output);
        return true;
    });
}

void KwinWayland::onSynced(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<KwinWayland*>(data);
    wl_callback_destroy(callback);
    self->sync_ = nullptr;
    if (++self->syncRound_ == 1) {
        // The globals are bound; one more round trip brings the outputs' geometry, their names
        // and the output order.
        self->sync_ = wl_display_sync(self->display_);
        wl_callback_add_listener(self->sync_, &Listeners::sync, self);
        return;
    }
    self->started_ = true;
}

bool KwinWayland::handle() {
    if (!handleArrived(display_)) {
        return false;
    }
    // What the handlers asked for (the start's second round trip).
    if (!sent()) {
        return false;
    }
    if (watching_) {
        checkLayout();
    }
    return true;
}

const KwinWayland::Output* KwinWayland::primaryOutput() const {
    const auto named = [this](const std::string& name) -> const Output* {
        const auto found =
            std::ranges::find_if(outputs_, [&name](const std::unique_ptr<Output>& output) {
                return output->name == name;
            });
        return found != outputs_.end() ? found->get() : nullptr;
    };
    if (!order_.empty()) {
        return named(order_.front());
    }
    return outputs_.size() == 1 ? outputs_.front().get() : nullptr;
}

void KwinWayland::checkLayout() {
    const Output* output = primaryOutput();
    if (output == nullptr || output->name != primaryName_ || output->logical != primary_) {
        changed_ = true;
    }
}

bool KwinWayland::sent() {
    if (!flushed(display_)) {
        fail();
        return false;
    }
    return true;
}

void KwinWayland::authenticate(const char* application, const char* reason) {
    if (fakeInput_ == nullptr || !live()) {
        return;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput_, application, reason);
    sent();
}

std::string KwinWayland::primaryNow() const {
    const Output* output = primaryOutput();
    return output != nullptr ? output->name : std::string();
}

std::optional<Area> KwinWayland::outputNamed(std::string_view name) const {
    const auto found = std::ranges::find_if(
        outputs_, [name](const std::unique_ptr<Output>& output) { return output->name == name; });
    if (found == outputs_.end()) {
        return std::nullopt;
    }
    return (*found)->logical;
}

void KwinWayland::roundTrip(std::chrono::milliseconds timeout) {
    input::roundTrip(*this, display_, timeout, "KWin's Wayland display did not answer");
}

void KwinWayland::moveTo(std::int32_t x, std::int32_t y) {
    if (fakeInput_ == nullptr || !live()) {
        return;
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    sent();
}

void KwinWayland::button(std::uint32_t code, bool pressed) {
    if (fakeInput_ == nullptr || !live()) {
        return;
    }
    org_kde_kwin_fake_input_button(fakeInput_, code,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    sent();
}

} // namespace lnx::input::kde
