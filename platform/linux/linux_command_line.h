// verrimot's command line, read before anything else happens: no arguments run the program;
// --version and --help print and end it; --allow-on-kde writes KDE Plasma's permission for this
// copy and ends it; anything else is a usage error.
#pragma once

#include <optional>
#include <span>

namespace lnx {

// nullopt: go on and run. Otherwise the exit status to end with, the answer already printed:
// 0 after --version, --help or --allow-on-kde, 2 after a usage error, 1 if the answer to
// --version or --help could not be written, or the permission not.
[[nodiscard]] std::optional<int> handleCommandLine(std::span<char*> arguments);

} // namespace lnx
