// The choice of the input path, made once before the program shows anything: one ordered table
// of the paths, each answering for itself whether it is for this session; the refusal composed
// from the table when none is; and the one ending of a start that cannot go on.
#pragma once

#include "platform/linux/input/input.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lnx::input {

struct Path {
    std::string_view name;        // its folder under input/: "x11", "gnome"
    std::string_view worksIn;     // where it works, as the user's words: "X11 sessions"
    std::string_view loginChoice; // what to choose on the login screen to get such a session
    Offer (*offer)(const Desktop& desktop);
    // Whether a Wayland session without an X display is the path's own; nullptr for a path
    // whose session always has an X display (X11's).
    Recognition (*recognise)();
    // How the user turns Xwayland on in the path's sessions, as the steps they take before they
    // start the program again.
    std::string_view turnOnXwayland;
};

// Every path, in the order they are offered the session.
std::span<const Path> paths();

// The chosen input, or else the text the program ends with: the reason of the first path that
// was for this session but failed, or the refusal when none was (with what the compositor
// lacks, when a path found it lacking).
struct Choice {
    std::unique_ptr<Input> input;
    std::string ending;
};
Choice choose(std::span<const Path> table, const Desktop& desktop);

// "A, B and C": where the paths of table work.
std::string sessionsThatWork(std::span<const Path> table);
// What the user is told when no path is for this session: that it is a Wayland session the
// program cannot work in (and why, when a path could tell: what its compositor lacks), where it
// works, and how to get such a session.
std::string refusal(std::span<const Path> table, std::string_view why = {});
// What the user is told when no X server can be reached (reason: why, "DISPLAY is not set"):
// outside Wayland, that an X display is needed; in a Wayland session a path of table recognises
// as its own, that the boxes need Xwayland, which it does not run, and how to turn it on there
// (noXwayland); in one whose compositor a path finds lacking, or that no path recognises, the
// refusal, since Xwayland would not make the program work there.
std::string noDisplay(std::span<const Path> table, std::string_view reason);
std::string noXwayland(const Path& path, std::string_view reason);

// The title of the notification that stands for the box of a start that cannot go on.
constexpr std::string_view cannotStart = "Verrimot cannot start";

// The one ending of a start that cannot go on: text on standard error, then in an error box
// when there is a display to show it on (box), else in a desktop notification titled summary,
// for the user who started the program from the applications menu and has no terminal to read;
// then exit code 1.
[[noreturn]] void endWith(std::string_view text, bool box, std::string_view summary = cannotStart);

} // namespace lnx::input
