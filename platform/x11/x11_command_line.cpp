// verrimot's command line (see x11_command_line.h). It is handled before the display is opened,
// so that --version and --help work, and a bad argument is reported as such, with no X server.
#include "platform/x11/x11_command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace x11 {
namespace {

constexpr std::string_view usageLine = "Usage: verrimot [--help | --version]\n";

constexpr std::string_view help =
    "Keeps a streaming video playing unattended: after its notice, it puts the pointer where\n"
    "the player's \"Are You Still Watching?\" button shows and clicks there every 2.5 seconds.\n"
    "Move the mouse to stop it.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "See verrimot(1).\n";

// 0 once the whole text is out; 1, with a message, if stdout would not take it (a closed pipe,
// a full disk), so that a script does not take a lost answer for one.
int print(std::initializer_list<std::string_view> parts) {
    bool written = true;
    for (const std::string_view part : parts) {
        written = written && std::fwrite(part.data(), 1, part.size(), stdout) == part.size();
    }
    if (std::fflush(stdout) == 0 && written) {
        return 0;
    }
    const int error = errno;
    std::fprintf(stderr, "verrimot: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
}

} // namespace

std::optional<int> handleCommandLine(std::span<char*> arguments) {
    if (arguments.size() <= 1) {
        return std::nullopt;
    }
    const std::string_view first = arguments[1];
    if (arguments.size() == 2 && first == "--version") {
        return print({"Verrimot " VERRIMOT_VERSION "\n"});
    }
    if (arguments.size() == 2 && first == "--help") {
        return print({usageLine, help});
    }
    const std::string_view wrong =
        first == "--version" || first == "--help" ? std::string_view(arguments[2]) : first;
    std::fprintf(stderr, "verrimot: unexpected argument '%.*s'\n%.*s",
                 static_cast<int>(wrong.size()), wrong.data(), static_cast<int>(usageLine.size()),
                 usageLine.data());
    return 2;
}

} // namespace x11
