// How the program's own resources are named and found: by type and name regardless of letter
// case, as the Windows resource calls find them, and the run-time errors when they are not.
#pragma once

#include "platform/platform.h"

#include <string_view>

namespace shared {

// Resource names are ASCII; a locale has no say in how they compare.
bool resourceNamesMatch(std::string_view a, std::string_view b);

platform::RuntimeError resourceNotFound(std::string_view name);
platform::RuntimeError resourceUnreadable(std::string_view name);

} // namespace shared
