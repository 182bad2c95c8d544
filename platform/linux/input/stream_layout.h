// Whether a screen-cast stream's pointer positions still speak the layout the program took its
// click point in. Kept apart from PipeWire so that the rule can be tested on its own.
//
// mutter stops a monitor's stream when the monitor's scale or mode changes: mutter 43 closes
// it, mutter 48 leaves it paused. A stream that resumed, or that agreed a new size, would give
// positions of the new layout, in which the click point taken in the old one is no particular
// spot; so once either has happened no position counts any more, and the next tick deactivates.
// The program pauses its streams itself between reads (a stream costs mutter a frame each time
// it sends one): such a pause, and the streaming that follows it, change nothing.
#pragma once

#include "platform/linux/input/input.h"

#include <cstdint>

namespace lnx::input {

class StreamLayout {
public:
    // The program is pausing the stream: the pause that follows is its own.
    void pausing() { pausing_ = true; }

    // The stream's state changed: streaming or not.
    void streaming(bool now) {
        if (now) {
            started_ = true;
        } else if (pausing_) {
            pausing_ = false;
        } else if (started_) {
            changed_ = true;
        }
    }

    // A format was agreed with the compositor, with the monitor's size in the stream's pixels.
    void agreed(Size size) {
        if (size_.width == 0 && size_.height == 0) {
            size_ = size;
        } else if (size.width != size_.width || size.height != size_.height) {
            changed_ = true;
        }
    }

    // The size first agreed: the monitor in the coordinates the pointer is moved and read in.
    [[nodiscard]] Size size() const { return size_; }
    // Whether the positions the stream gives (or gave before the program paused it) count.
    [[nodiscard]] bool current() const { return started_ && !changed_; }

private:
    Size size_;
    bool pausing_ = false;
    bool started_ = false;
    bool changed_ = false;
};

} // namespace lnx::input
