// The form's window, on FLTK.
//
// The form's window is an FLTK window that is never shown, so it never becomes an X window:
// the program hides it before anything could be seen, and only its controls matter.
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/shared/twips.h"

#include <memory>
#include <string>

#include <FL/Fl_Window.H>

namespace platform {

struct FormWindow {
    FormWindow(int width, int height)
        : window(width, height) {
        window.end(); // or every widget created later would land inside it
    }
    Fl_Window window;
};

Form::Form(std::string_view caption, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips)
    : window_(std::make_unique<FormWindow>(
          shared::twipsToPixels(clientWidthTwips, twipsPerPixelX()),
          shared::twipsToPixels(clientHeightTwips, twipsPerPixelY()))) {
    window_->window.copy_label(std::string(caption).c_str());
}

Form::~Form() = default;

void Form::Hide() {
    window_->window.hide();
}

} // namespace platform
