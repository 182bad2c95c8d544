// The primary screen's size in twips on Windows.
//
// Implemented:
//  [X] screenWidthTwips, screenHeightTwips: the primary screen's pixels times twips per pixel.
//  [X] twipsPerPixelX, twipsPerPixelY: 1440 / the screen's pixels per inch on each axis.
//  [X] the layout the click point is measured in: the primary monitor at the first measure;
//      a change of its size, or another monitor made the primary one, ends the pointer reads
//      (win32_input.cpp), so that the next tick says farewell instead of clicking at a stale
//      point. Windows tells of a change with WM_DISPLAYCHANGE; the size is asked on each read
//      too.
// Not implemented:
//  [ ] monitors other than the primary one: the program measures only the primary screen.
//
// The manifest makes the process DPI aware, so the pixels here are the ones SetCursorPos and
// GetCursorPos speak, whatever the display's scale.
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"

#include <iterator>
#include <string_view>

#include <windows.h>

namespace {

// The screen's device context, released however the caller leaves.
class ScreenDc {
public:
    ScreenDc()
        : dc_(GetDC(nullptr)) {
        if (dc_ == nullptr) {
            throw platform::RuntimeError("Cannot read the screen's resolution");
        }
    }
    ~ScreenDc() { ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ScreenDc(ScreenDc&&) = delete;
    ScreenDc& operator=(ScreenDc&&) = delete;

    [[nodiscard]] HDC get() const { return dc_; }

private:
    HDC dc_;
};

float twipsPerPixel(int axis) {
    const ScreenDc screen;
    const int pixelsPerInch = GetDeviceCaps(screen.get(), axis);
    if (pixelsPerInch <= 0) {
        throw platform::RuntimeError("Cannot read the screen's resolution");
    }
    return 1440.0f / static_cast<float>(pixelsPerInch);
}

float screenPixels(int metric) {
    win32::measuredPrimaryMonitor();
    const int pixels = GetSystemMetrics(metric);
    if (pixels <= 0) {
        throw platform::RuntimeError("Cannot read the screen's size");
    }
    return static_cast<float>(pixels);
}

} // namespace

namespace win32 {

PrimaryMonitor currentPrimaryMonitor() {
    PrimaryMonitor primary{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), {}};
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info) != FALSE) {
        const std::wstring_view device(std::data(info.szDevice));
        primary.device = device;
    }
    return primary;
}

void measuredPrimaryMonitor() {
    auto& state = backend();
    if (!state.measured) {
        state.measured = currentPrimaryMonitor();
    }
}

void displayChanged() {
    auto& state = backend();
    if (state.measured && !(currentPrimaryMonitor() == *state.measured)) {
        state.layoutChanged = true;
    }
}

bool layoutHolds() {
    auto& state = backend();
    if (state.measured && (GetSystemMetrics(SM_CXSCREEN) != state.measured->width ||
                           GetSystemMetrics(SM_CYSCREEN) != state.measured->height)) {
        state.layoutChanged = true;
    }
    return !state.layoutChanged;
}

} // namespace win32

namespace platform {

float twipsPerPixelX() {
    return twipsPerPixel(LOGPIXELSX);
}

float twipsPerPixelY() {
    return twipsPerPixel(LOGPIXELSY);
}

float screenWidthTwips() {
    return screenPixels(SM_CXSCREEN) * twipsPerPixelX();
}

float screenHeightTwips() {
    return screenPixels(SM_CYSCREEN) * twipsPerPixelY();
}

} // namespace platform
