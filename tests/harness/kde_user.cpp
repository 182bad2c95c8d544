// The person at a KDE Plasma desktop, for the KDE bed (kde_bed.py): a fake-input client of its
// own, with a permission of its own, independent of the program. Its moves and clicks are real
// pointer input to KWin, as a mouse's would be: they reach Wayland and X windows alike, and the
// program's KWin script sees them. It speaks the program's own KWin client code.
//
//     kde_user        (WAYLAND_DISPLAY names KWin's display)
//
// Reads one command a line on standard input: "move X Y" (KWin's global logical coordinates),
// "press", "release", "quit"; answers each with "<CLOCK_MONOTONIC seconds> ok" once it is flushed
// to KWin, after a first "ready W H" (the primary output's logical size), or "refused" when KWin
// offers it no fake input, or "failed <why>".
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
        std::printf("ready %d %d\n", kwin.primary().width, kwin.primary().height);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            int x = 0;
            int y = 0;
            if (command == "move" && (words >> x >> y)) {
                kwin.moveTo(x, y);
            } else if (command == "press" || command == "release") {
                kwin.button(BTN_LEFT, command == "press");
            } else if (command == "quit") {
                return 0;
            } else {
                std::printf("unknown %s\n", line.c_str());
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
