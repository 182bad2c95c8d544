// The form's window and the modal message boxes, on FLTK.
//
// The form's window is an FLTK window that is never shown, so it never becomes an X window:
// the program hides it before anything could be seen, and only its controls matter.
#include "platform/controls.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

namespace platform {

struct FormWindow {
    FormWindow(int width, int height)
        : window(width, height) {
        window.end(); // or every widget created later would land inside it
    }
    Fl_Window window;
};

namespace {

int twipsToPixels(std::int32_t twips, float twipsPerPixel) {
    const double pixels = twipsPerPixel > 0 ? std::round(twips / double{twipsPerPixel}) : 1.0;
    return static_cast<int>(std::clamp(pixels, 1.0, 32767.0));
}

constexpr std::int32_t iconMask = 0xF0;
// The error and warning icons; FLTK's alert box shows an exclamation mark for both.
constexpr std::array<std::int32_t, 2> iconsOfAlarm{MessageBoxCritical, 0x30};
constexpr int answerOk = 1;

} // namespace

Form::Form(std::string_view caption, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips)
    : window_(std::make_unique<FormWindow>(twipsToPixels(clientWidthTwips, twipsPerPixelX()),
                                           twipsToPixels(clientHeightTwips, twipsPerPixelY()))) {
    window_->window.copy_label(std::string(caption).c_str());
}

Form::~Form() = default;

void Form::Hide() {
    window_->window.hide();
}

// FLTK's common box: modal, with a nested loop that keeps dispatching events and timers while
// it is open, as a Windows message box does, and one button, the default one that Return
// presses, labelled "OK" (the session sets that). FLTK keeps a single such box: a box asked for
// while another is open returns at once, which this program never does (no tick reaches a box
// of its own once the farewell is open).
int messageBox(std::string_view text, std::int32_t style, std::string_view title) {
    const std::string message(text);
    fl_message_title(std::string(title).c_str()); // copied by FLTK
    const std::int32_t icon = style & iconMask;
    if (std::ranges::find(iconsOfAlarm, icon) != iconsOfAlarm.end()) {
        fl_alert("%s", message.c_str());
    } else {
        fl_message("%s", message.c_str());
    }
    return answerOk;
}

} // namespace platform
