// The native window behind platform::Form, and its window procedure.
//
// Implemented:
//  [X] createFormWindow: a top-level window with the given caption and a client area of the given
//  size in
//      twips (at the screen's twips per pixel), at the system's default position, never shown.
//  [X] hideFormWindow.
//  [X] WM_TIMER: the armed timer's tick.
//  [X] WM_DISPLAYCHANGE: whether the primary monitor is still the one measured.
//  [X] WM_DESTROY: ends the message loop, so a program whose window was closed ends too.
// Not implemented:
//  [ ] showing the window: the program hides it before it could be seen.
#include "platform/platform.h"
#include "platform/shared/twips.h"
#include "platform/win32/win32_backend.h"
#include "runtime/controls.h"

#include <windows.h>

namespace {

constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW;

} // namespace

namespace platform {

struct FormWindow {
    HWND handle = nullptr;

    FormWindow() = default;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    FormWindow(FormWindow&&) = delete;
    FormWindow& operator=(FormWindow&&) = delete;
    ~FormWindow() {
        // The window may have been destroyed already (closed from outside).
        if (handle != nullptr && win32::backend().formWindow == handle) {
            DestroyWindow(handle);
        }
    }
};

void FormWindowDeleter::operator()(FormWindow* window) const {
    std::default_delete<FormWindow>{}(window);
}

FormWindowHandle createFormWindow(std::string_view caption, std::int32_t clientWidthTwips,
                                  std::int32_t clientHeightTwips) {
    auto window = std::make_unique<FormWindow>();
    RECT frame{0, 0, shared::twipsToPixels(clientWidthTwips, twipsPerPixelX()),
               shared::twipsToPixels(clientHeightTwips, twipsPerPixelY())};
    AdjustWindowRectEx(&frame, formStyle, FALSE, 0);
    auto& state = win32::backend();
    window->handle =
        CreateWindowExW(0, win32::formWindowClass, win32::toWide(caption).c_str(), formStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, state.instance, nullptr);
    if (window->handle == nullptr) {
        throw RuntimeError("Cannot create the form's window");
    }
    state.formWindow = window->handle;
    return FormWindowHandle(window.release());
}

void hideFormWindow(FormWindow& window) {
    // The return value is the previous visibility, not a failure.
    ShowWindow(window.handle, SW_HIDE);
}

} // namespace platform

namespace win32 {

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers are raised at the event boundary, which catches the program's errors; this
    // catch-all only keeps anything else from unwinding into user32.
    try {
        switch (message) {
        case WM_TIMER:
            deliverTick(wParam);
            return 0;
        case WM_DISPLAYCHANGE:
            displayChanged();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            if (backend().formWindow == window) {
                backend().formWindow = nullptr;
            }
            break;
        default:
            break;
        }
    } catch (...) {
        platform::failWithRuntimeError("Unexpected error");
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace win32
