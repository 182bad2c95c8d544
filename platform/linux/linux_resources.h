// The program's own resources, compiled into the executable (resources/embedded.h), found by
// type and name regardless of letter case as the Windows resource calls find them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace lnx {

std::optional<std::span<const unsigned char>> findResource(std::string_view type,
                                                           std::string_view name);

} // namespace lnx
