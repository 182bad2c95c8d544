// Modal message boxes on Windows.
//
// Implemented:
//  [X] messageBox: MessageBoxW with the text and title in UTF-16. Its modal loop dispatches the
//      thread's other messages, timer ticks included, as the program expects. Topmost and in
//      the foreground, centred on the screen as Windows places a box without an owner.
// Not implemented:
//  [ ] an owner window: the form stays hidden, so the box has none.
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"

#include <windows.h>

namespace platform {

int messageBox(std::string_view text, std::int32_t style, std::string_view title) {
    const std::wstring wideText = win32::toWide(text);
    const std::wstring wideTitle = win32::toWide(title);
    // The box has no owner (the form stays hidden), and the video player usually has the
    // foreground: without these flags the box would open behind it, out of the user's sight.
    const UINT flags = static_cast<UINT>(style) | MB_SETFOREGROUND | MB_TOPMOST;
    const int answer = MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), flags);
    if (answer == 0) {
        throw RuntimeError("Cannot show a message box");
    }
    return answer;
}

} // namespace platform
