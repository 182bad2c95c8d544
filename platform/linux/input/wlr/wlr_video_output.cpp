// Which output shows the video (see the header).
#include "platform/linux/input/wlr/wlr_video_output.h"

#include <algorithm>

namespace lnx::input::wlr {

std::optional<std::size_t> videoOutput(std::size_t outputs, std::optional<std::size_t> pointerOn,
                                       std::span<const Toplevel> toplevels) {
    if (pointerOn && *pointerOn < outputs) {
        return pointerOn;
    }
    // The compositor activates one window at a time; a full-screen one covers one output.
    const auto video = std::ranges::find_if(toplevels, [](const Toplevel& toplevel) {
        return toplevel.activated && toplevel.fullscreen;
    });
    if (video != toplevels.end() && video->outputs.size() == 1 &&
        video->outputs.front() < outputs) {
        return video->outputs.front();
    }
    if (outputs == 1) {
        return 0;
    }
    return std::nullopt;
}

std::string noVideoOutput(std::size_t outputs) {
    return "Verrimot cannot tell which of your " + std::to_string(outputs) +
           " screens shows your video: none of them shows the pointer, and no window is full "
           "screen and active. Move the mouse onto the screen of your video, or make the video "
           "full screen, and start Verrimot again.";
}

} // namespace lnx::input::wlr
