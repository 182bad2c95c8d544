// verrimot's command line, read before anything else happens: no arguments run the program;
// --version and --help print and end it; anything else is a usage error.
#pragma once

#include <optional>
#include <span>

namespace lnx {

// nullopt: go on and run. Otherwise the exit status to end with, the answer already printed:
// 0 after --version or --help, 2 after a usage error, 1 if the answer could not be written.
[[nodiscard]] std::optional<int> handleCommandLine(std::span<char*> arguments);

} // namespace lnx
