// The rules the win32 input calls follow on real machines, kept free of <windows.h> so that they
// are tested on their own with stand-ins for the system calls.
#pragma once

#include <cstdint>

namespace win32 {

// mouse_event's button flags.
inline constexpr std::uint32_t leftDown = 0x0002;
inline constexpr std::uint32_t leftUp = 0x0004;
inline constexpr std::uint32_t rightDown = 0x0008;
inline constexpr std::uint32_t rightUp = 0x0010;

// MOUSEEVENTF_LEFTDOWN names the physical left button; with the buttons swapped (a left-handed
// mouse, SM_SWAPBUTTON) the system makes it a secondary click. The program means the primary
// button, so with the swap on, left and right trade places; the other flags stay.
constexpr std::uint32_t primaryButtonFlags(std::uint32_t flags, bool buttonsSwapped) {
    if (!buttonsSwapped) {
        return flags;
    }
    constexpr std::uint32_t buttons = leftDown | leftUp | rightDown | rightUp;
    const std::uint32_t left = flags & (leftDown | leftUp);
    const std::uint32_t right = flags & (rightDown | rightUp);
    return (flags & ~buttons) | left << 2 | right >> 2;
}

} // namespace win32
