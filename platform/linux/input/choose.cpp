// The input paths' table and the choice. A new path is one row here (and one folder beside
// this file with its offer).
//
// The X11 path is for a session with no sign of Wayland (wayland_signs.h); each Wayland path
// answers for its own compositor. Their sessions do not overlap, so at most one is here; the
// order is the one the refusal and the help list them in.
#include "platform/linux/input/choose.h"

#include "platform/linux/desktop_notification.h"
#include "platform/linux/input/gnome/gnome_input.h"
#include "platform/linux/input/kde/kde_input.h"
#include "platform/linux/input/wayland_signs.h"
#include "platform/linux/input/wlr/wlr_input.h"
#include "platform/linux/input/x11/x11_input.h"
#include "platform/linux/linux_backend.h"

#include <array>
#include <cstdio>

namespace lnx::input {
namespace {

constexpr std::array table{
    Path{"x11", "X11 sessions", "an X11 session (named \"on Xorg\" or \"(X11)\")", x11::offer},
    Path{"gnome", "GNOME's Wayland session", "GNOME", gnome::offer},
    Path{"kde", "KDE Plasma's Wayland session", "Plasma", kde::offer},
    Path{"wlr", "the sessions of sway 1.12, labwc 0.20 and other compositors on wlroots 0.20",
         "a wlroots session such as Sway or labwc", wlr::offer},
};

// "a", "a and b", "a, b and c".
template <class Part>
std::string listed(std::span<const Path> rows, Part part, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            text += i + 1 == rows.size() ? last : ", ";
        }
        text += part(rows[i]);
    }
    return text;
}

} // namespace

std::span<const Path> paths() {
    return table;
}

Choice choose(std::span<const Path> rows, const Desktop& desktop) {
    for (const Path& path : rows) {
        Offer offer = path.offer(desktop);
        switch (offer.answer()) {
        case Offer::Answer::opened:
            return {offer.take(), {}};
        case Offer::Answer::failed:
            return {nullptr, offer.reason()};
        case Offer::Answer::lacking:
            return {nullptr, refusal(rows, offer.reason())};
        case Offer::Answer::notHere:
            break;
        }
    }
    return {nullptr, refusal(rows)};
}

std::string sessionsThatWork(std::span<const Path> rows) {
    return listed(rows, [](const Path& path) { return path.worksIn; }, " and ");
}

std::string refusal(std::span<const Path> rows, std::string_view why) {
    return "Verrimot cannot work in this Wayland session: " +
           (why.empty() ? std::string("there it can neither move the pointer nor click, nor see "
                                      "where the pointer is")
                        : std::string(why)) +
           ". It works in " + sessionsThatWork(rows) + ": log out, choose " +
           listed(
               rows, [](const Path& path) { return path.loginChoice; }, " or ") +
           " on the login screen, and start Verrimot again.";
}

std::string noDisplay(std::string_view reason) {
    if (waylandEnvironmentSign()) {
        return refusal(paths());
    }
    return "Verrimot needs an X11 display: " + std::string(reason);
}

void endWith(std::string_view text, bool box, std::string_view summary) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    if (box) {
        platform::endWithErrorBox(text);
    }
    // The notification may take the bus some seconds: nothing the program set up in the session
    // is held meanwhile.
    if (Backend* running = currentBackend()) {
        running->release();
    }
    notifyDesktop(summary, text);
    platform::endProcess(1);
}

} // namespace lnx::input
