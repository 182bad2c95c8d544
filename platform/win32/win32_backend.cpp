// The win32 backend's state, held here and nowhere else, and its shared helpers.
#include "platform/win32/win32_backend.h"

#include "platform/platform.h"

#include <climits>

namespace win32 {

Backend& backend() {
    static Backend state;
    return state;
}

std::wstring toWide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    if (utf8.size() > INT_MAX) {
        throw platform::RuntimeError("Text too long");
    }
    const int length = static_cast<int>(utf8.size());
    // The length goes beside each data(): the text need not end in a NUL.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                               utf8.data(), // NOLINT(*-stringview-data-usage)
                                               length, nullptr, 0);
    if (wideLength <= 0) {
        throw platform::RuntimeError("Invalid text");
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                        utf8.data(), // NOLINT(*-stringview-data-usage)
                        length, wide.data(), wideLength);
    return wide;
}

} // namespace win32
