// KWin's Wayland side of KDE Plasma's path (see kwin_wayland.h).
//
// The start is two round trips: the globals are announced and bound (fake input at version 4 at
// most: version 5 only adds a destroy request, which a version 4 binding must not send), then
// the outputs' logical geometry, their names and KWin's output order arrive (wayland_outputs.h).
//
// Implemented:
//  [X] fake input's authenticate, pointer_motion_absolute and button, each flushed at once, but
//      a press, which goes out with its release in one write.
//  [X] the primary output (the first of kde_output_order_v1, else the only one) in logical
//      coordinates, and the end of the connection or a change of that layout noticed.
// Not implemented:
//  [ ] relative motion, the keyboard, the wheel: the program only places and clicks.
#include "platform/linux/input/kde/kwin_wayland.h"

#include "fake-input-client.h"
#include "kde-output-order-v1-client.h"

#include <algorithm>
#include <string_view>
#include <wayland-client.h>

namespace lnx::input {

template <>
void Destroy<org_kde_kwin_fake_input>::operator()(org_kde_kwin_fake_input* fake) const {
    // Version 4 has no destroy request: only our side of it goes.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(fake)); // NOLINT(*-reinterpret-cast)
}
template <>
void Destroy<kde_output_order_v1>::operator()(kde_output_order_v1* order) const {
    kde_output_order_v1_destroy(order);
}

} // namespace lnx::input

namespace lnx::input::kde {
namespace {

constexpr std::uint32_t fakeInputMax = 4;
constexpr std::uint32_t outputMax = 3;
constexpr std::uint32_t outputOrderMax = 1;

} // namespace

struct Listeners {
    // Names gather in pendingOrder_ and replace order_ in one step at done, so primaryOutput()
    // does not see half a list. The string belongs to the event and is copied here.
    static void orderOutput(void* data, kde_output_order_v1*, const char* name) {
        static_cast<KwinWayland*>(data)->pendingOrder_.emplace_back(name);
    }
    static void orderDone(void* data, kde_output_order_v1*) {
        auto* self = static_cast<KwinWayland*>(data);
        self->order_ = std::move(self->pendingOrder_);
        // A moved-from vector has unspecified contents; clearing it makes the next list start
        // empty.
        self->pendingOrder_.clear();
    }
    static constexpr kde_output_order_v1_listener order{.output = orderOutput, .done = orderDone};
};

KwinWayland::KwinWayland()
    : WaylandConnection("KWin's Wayland display")
    , outputs_(outputMax) {
    // KWin answers them in a few milliseconds (200 ms for the first client of a Plasma 5
    // session). The first binds the globals; the second brings the outputs' geometry, their
    // names and the output order.
    WaylandConnection::roundTrip(answerLimit, "KWin's Wayland display did not answer");
    WaylandConnection::roundTrip(answerLimit, "KWin's Wayland display did not answer");
    const WaylandOutput* output = primaryOutput();
    if (output == nullptr || output->logical.width <= 0 || output->logical.height <= 0) {
        throw OpenError("KWin did not say where its primary output is");
    }
    primary_ = output->logical;
    primaryName_ = output->name;
    watching_ = true;
}

KwinWayland::~KwinWayland() = default;

void KwinWayland::global(wl_registry* registry, std::uint32_t name, std::string_view interface,
                         std::uint32_t version) {
    outputs_.bind(registry, name, interface, version);
    // Absolute motion came with version 3.
    if (interface == org_kde_kwin_fake_input_interface.name && !fakeInput_ && version >= 3) {
        fakeInput_.reset(static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
            registry, name, &org_kde_kwin_fake_input_interface, std::min(version, fakeInputMax))));
    } else if (interface == kde_output_order_v1_interface.name && !orderObject_) {
        orderObject_.reset(static_cast<kde_output_order_v1*>(wl_registry_bind(
            registry, name, &kde_output_order_v1_interface, std::min(version, outputOrderMax))));
        kde_output_order_v1_add_listener(orderObject_.get(), &Listeners::order, this);
    }
}

void KwinWayland::globalRemoved(std::uint32_t name) {
    outputs_.remove(name);
}

void KwinWayland::handled() {
    if (!watching_) {
        return;
    }
    const WaylandOutput* output = primaryOutput();
    if (output == nullptr || output->name != primaryName_ || output->logical != primary_) {
        changed_ = true;
    }
}

const WaylandOutput* KwinWayland::primaryOutput() const {
    if (!order_.empty()) {
        return outputs_.named(order_.front());
    }
    return outputs_.all().size() == 1 ? outputs_.all().front().get() : nullptr;
}

void KwinWayland::authenticate(const char* application, const char* reason) {
    if (!fakeInput_ || !live()) {
        return;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput_.get(), application, reason);
    sent();
}

std::string KwinWayland::primaryNow() const {
    const WaylandOutput* output = primaryOutput();
    return output != nullptr ? output->name : std::string();
}

std::optional<Area> KwinWayland::outputNamed(std::string_view name) const {
    const WaylandOutput* output = outputs_.named(name);
    if (output == nullptr) {
        return std::nullopt;
    }
    return output->logical;
}

void KwinWayland::roundTrip(std::chrono::milliseconds timeout) {
    WaylandConnection::roundTrip(timeout, "KWin's Wayland display did not answer");
}

void KwinWayland::moveTo(std::int32_t x, std::int32_t y) {
    if (!fakeInput_ || !live()) {
        return;
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_.get(), wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    sent();
}

void KwinWayland::button(std::uint32_t code, bool pressed) {
    if (!fakeInput_ || !live()) {
        return;
    }
    org_kde_kwin_fake_input_button(fakeInput_.get(), code,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    // The program's release follows its press with nothing between: both go in one write.
    if (!pressed) {
        sent();
    }
}

} // namespace lnx::input::kde
