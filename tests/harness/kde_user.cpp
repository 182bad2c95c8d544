// The person at a KDE Plasma desktop, for the KDE bed (kde_bed.py): a fake-input client of its
// own, with a permission of its own, independent of the program. Its moves and clicks are real
// pointer input to KWin, as a mouse's would be: they reach Wayland and X windows alike, and the
// program's KWin script sees them. It speaks the program's own KWin client code.
//
//     kde_user        (WAYLAND_DISPLAY names KWin's display)
//
// Speaks the beds' scripted users' protocol (scripted_user.py) on one output, the primary one:
// first "ready 1" and "output 0 NAME W H" (its logical size), or "refused" when KWin offers it no
// fake input, or "failed <why>"; then one command a line on standard input: "move 0 X Y" (a point
// of the primary output in KWin's logical pixels), "press", "release", "quit"; answers each with
// "<CLOCK_MONOTONIC seconds> ok" once it is flushed to KWin, or "failed <why>".
#include "platform/linux/input/kde/kwin_wayland.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>

namespace {

double monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

int main() {
    using lnx::input::kde::KwinWayland;
    try {
        KwinWayland kwin;
        if (!kwin.offersFakeInput()) {
            std::printf("refused\n");
            return 3;
        }
        kwin.authenticate("Verrimot's test user", "the scripted user of a test bed");
        const auto primary = kwin.primary();
        const std::string name = kwin.primaryNow();
        std::printf("ready 1\noutput 0 %s %d %d\n", name.empty() ? "primary" : name.c_str(),
                    primary.width, primary.height);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            int output = -1;
            int x = 0;
            int y = 0;
            if (command == "move" && (words >> output >> x >> y) && output == 0) {
                kwin.moveTo(primary.x + x, primary.y + y);
            } else if (command == "press" || command == "release") {
                kwin.button(BTN_LEFT, command == "press");
            } else if (command == "quit") {
                return 0;
            } else {
                std::printf("failed unknown %s\n", line.c_str());
                std::fflush(stdout);
                continue;
            }
            kwin.dispatch();
            std::printf("%.6f ok\n", monotonicNow());
            std::fflush(stdout);
        }
    } catch (const lnx::input::OpenError& error) {
        std::printf("failed %s\n", error.what());
        return 4;
    }
    return 0;
}
