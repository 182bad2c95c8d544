// The input paths' table and the choice. A new path is one row here (and one folder beside
// this file with its offer).
//
// The X11 path is for a session with no sign of Wayland (wayland_signs.h); each Wayland path
// answers for its own compositor. Their sessions do not overlap, so at most one is here; the
// order is the one the refusal and the help list them in. Where no X display can be opened, no
// path can be offered the session (the boxes need one): the Wayland paths are only asked
// whether it is theirs, so that the user is told what the session lacks for the program.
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

// How each desktop runs Xwayland, as Debian has it: GNOME's and KDE Plasma's sessions always
// do (their packages depend on xwayland), unless started otherwise; sway and labwc only once the
// package is there (neither asks for it), sway also only as its configuration lets it.
constexpr std::array table{
    Path{"x11", "X11 sessions", "an X11 session (named \"on Xorg\" or \"(X11)\")", x11::offer,
         nullptr, ""},
    Path{"gnome", "GNOME's Wayland session", "GNOME", gnome::offer, gnome::recognise,
         "GNOME's own session runs Xwayland whenever an X11 program starts; a GNOME started with "
         "--no-x11 does not: install the xwayland package if it is missing (sudo apt install "
         "xwayland), log out, choose GNOME on the login screen, log in"},
    Path{"kde", "KDE Plasma's Wayland session", "Plasma", kde::offer, kde::recognise,
         "KDE Plasma's own session starts KWin with Xwayland; a KWin started without --xwayland "
         "runs none: install the xwayland package if it is missing (sudo apt install xwayland), "
         "log out, choose Plasma on the login screen, log in"},
    Path{"wlr", "the sessions of sway 1.12, labwc 0.20 and other compositors on wlroots 0.20",
         "a wlroots session such as Sway or labwc", wlr::offer, wlr::recognise,
         "sway and labwc run Xwayland once the xwayland package is installed, sway only if its "
         "configuration does not say \"xwayland disable\": install that package (sudo apt "
         "install xwayland), write \"xwayland enable\" in place of \"xwayland disable\" in "
         "sway's configuration (~/.config/sway/config), log out and in again"},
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

std::string noDisplay(std::span<const Path> rows, std::string_view reason) {
    if (!waylandEnvironmentSign()) {
        return "Verrimot needs an X11 display: " + std::string(reason);
    }
    for (const Path& path : rows) {
        if (path.recognise == nullptr) {
            continue;
        }
        const Recognition seen = path.recognise();
        switch (seen.answer) {
        case Recognition::Answer::here:
            return noXwayland(path, reason);
        case Recognition::Answer::lacking:
            return refusal(rows, seen.lacks);
        case Recognition::Answer::failed:
            return seen.lacks;
        case Recognition::Answer::notHere:
            break;
        }
    }
    return refusal(rows);
}

std::string noXwayland(const Path& path, std::string_view reason) {
    return "Verrimot needs Xwayland in this Wayland session: its messages are X11 windows, which "
           "a Wayland session shows through Xwayland, and this session does not run it (" +
           std::string(reason) + "). " + std::string(path.turnOnXwayland) +
           ", and start Verrimot again.";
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
