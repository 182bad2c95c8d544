// The form's native window on the simulated desktop.
//
// Implemented:
//  [X] createFormWindow, hideFormWindow: recorded, with the caption and the client size.
// Not implemented:
//  [ ] anything on a screen: the window is only the record of its calls.
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <memory>
#include <string>

namespace platform {

using sim::detail::state;

struct FormWindow {
    std::string caption;
};

void FormWindowDeleter::operator()(FormWindow* window) const {
    std::default_delete<FormWindow>{}(window);
}

FormWindowHandle createFormWindow(std::string_view caption, std::int32_t clientWidthTwips,
                                  std::int32_t clientHeightTwips) {
    state().call("CreateWindow", "caption=" + sim::detail::quoted(caption) +
                                     " client=" + std::to_string(clientWidthTwips) + "x" +
                                     std::to_string(clientHeightTwips) + " twips");
    return FormWindowHandle(
        std::make_unique<FormWindow>(FormWindow{std::string(caption)}).release());
}

void hideFormWindow(FormWindow& window) {
    state().call("HideWindow", sim::detail::quoted(window.caption));
}

} // namespace platform
