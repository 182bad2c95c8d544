/*
 * Compares resource names byte by byte with ASCII letters raised to upper case, and words the two
 * errors that quote a name.
 */
#include "platform/shared/resource_names.h"

#include <algorithm>
#include <string>

namespace shared {
namespace {

char foldCase(char c) {
    // 'q' (113) becomes 113 - 97 + 65 = 81, 'Q'; bytes outside a to z pass unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool resourceNamesMatch(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, foldCase, foldCase);
}

platform::RuntimeError resourceNotFound(std::string_view name) {
    return platform::RuntimeError("Resource with identifier '" + std::string(name) + "' not found");
}

platform::RuntimeError resourceUnreadable(std::string_view name) {
    return platform::RuntimeError("Resource with identifier '" + std::string(name) +
                                  "' cannot be read");
}

} // namespace shared
