// verrimot's command line (see linux_command_line.h). It is handled before the display is opened,
// so that --version and --help work, and a bad argument is reported as such, with no X server.
#include "platform/linux/linux_command_line.h"

#include "platform/linux/input/choose.h"
#include "platform/linux/input/kde/kde_grant.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lnx {
namespace {

constexpr std::string_view usageLine = "Usage: verrimot [--help | --version | --allow-on-kde]\n";

constexpr std::string_view about =
    "Keeps a streaming video playing unattended: after its notice, it puts the pointer where\n"
    "the player's \"Are You Still Watching?\" button shows and clicks there every 2.5 seconds.\n"
    "Move the mouse to stop it.\n"
    "\n";

constexpr std::string_view options =
    "\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "  --allow-on-kde  let this copy of verrimot click in KDE Plasma's Wayland session (the\n"
    "                  package's own has that permission): add a menu entry that names it so\n"
    "                  to your applications, and exit\n"
    "\n"
    "See verrimot(1).\n";

// text in lines of at most width characters, broken between words.
std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out + '\n';
}

// Where it works, from the table the program chooses its input path by.
std::string sessions() {
    return wrapped("It works in " + input::sessionsThatWork(input::paths()) +
                       "; it refuses any other Wayland session.",
                   80);
}

// 0 once the whole text is out; 1, with a message, if stdout would not take it (a full disk, a
// closed descriptor), so that a script does not take a lost answer for one. A pipe whose reader
// has gone (verrimot --help | true) ends the program by SIGPIPE instead, status 141 in a shell,
// as it ends most programs in a pipeline: the reader wanted no more, and no message is due.
// Where SIGPIPE is ignored, the write fails with EPIPE and that is told as above.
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
        return print({usageLine, about, sessions(), options});
    }
    if (arguments.size() == 2 && first == "--allow-on-kde") {
        // The entry is written before anything is printed: a confirmation nobody reads must
        // not end the program by SIGPIPE without a word, as if the permission had failed.
        std::signal(SIGPIPE, SIG_IGN);
        return input::kde::allowThisProgram();
    }
    const bool known = first == "--version" || first == "--help" || first == "--allow-on-kde";
    const std::string_view wrong = known ? std::string_view(arguments[2]) : first;
    std::fprintf(stderr, "verrimot: unexpected argument '%.*s'\n%.*s",
                 static_cast<int>(wrong.size()), wrong.data(), static_cast<int>(usageLine.size()),
                 usageLine.data());
    return 2;
}

} // namespace lnx
