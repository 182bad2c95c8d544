// The form's window, on FLTK.
//
// The form's window is an FLTK window that is never shown, so it never becomes an X window:
// the program hides it before anything could be seen, and only its controls matter.
//
// Implemented:
//  [X] createFormWindow, hideFormWindow: an Fl_Window of the design's size, never shown.
// Not implemented:
//  [ ] showing the window: the program hides it before it could be seen.
#include "platform/platform.h"
#include "platform/shared/twips.h"
#include "runtime/controls.h"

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

void FormWindowDeleter::operator()(FormWindow* window) const {
    std::default_delete<FormWindow>{}(window);
}

FormWindowHandle createFormWindow(std::string_view caption, std::int32_t clientWidthTwips,
                                  std::int32_t clientHeightTwips) {
    auto window =
        std::make_unique<FormWindow>(shared::twipsToPixels(clientWidthTwips, twipsPerPixelX()),
                                     shared::twipsToPixels(clientHeightTwips, twipsPerPixelY()));
    window->window.copy_label(std::string(caption).c_str());
    return FormWindowHandle(window.release());
}

void hideFormWindow(FormWindow& window) {
    window.window.hide();
}

} // namespace platform
