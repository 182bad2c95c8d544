// The native window behind platform::Form, and its window procedure.
//
// Implemented:
//  [X] Form: a top-level window with the given caption and a client area of the given size in
//      twips (at the screen's twips per pixel), at the system's default position, never shown.
//  [X] Form::Hide.
//  [X] WM_TIMER: the armed timer's tick.
//  [X] WM_DESTROY: ends the message loop, so a program whose window was closed ends too.
#include "platform/controls.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/shared/twips.h"
#include "platform/win32/win32_backend.h"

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

Form::Form(std::string_view caption, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips)
    : window_(std::make_unique<FormWindow>()) {
    RECT frame{0, 0, shared::twipsToPixels(clientWidthTwips, twipsPerPixelX()),
               shared::twipsToPixels(clientHeightTwips, twipsPerPixelY())};
    AdjustWindowRectEx(&frame, formStyle, FALSE, 0);
    auto& state = win32::backend();
    window_->handle =
        CreateWindowExW(0, win32::formWindowClass, win32::toWide(caption).c_str(), formStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, state.instance, nullptr);
    if (window_->handle == nullptr) {
        throw RuntimeError("Cannot create the form's window");
    }
    state.formWindow = window_->handle;
}

Form::~Form() = default;

void Form::Hide() {
    // The return value is the previous visibility, not a failure.
    ShowWindow(window_->handle, SW_HIDE);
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
