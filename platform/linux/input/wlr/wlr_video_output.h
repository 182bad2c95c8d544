// Which output of a wlroots compositor the program works on, decided from what the compositor
// said when the program started: kept apart from the Wayland connection so that it can be tested
// on its own.
//
// wlroots has no primary output, and the program clicks on one output only, the one that shows
// the video. That is the output the pointer is on, where a cursor session shows it (the user has
// just started the program there). A full-screen player hides the pointer, and the compositor
// then tells no output's session where it is: the video is then the output of the activated
// full-screen window, which the compositor's list of toplevels tells. With a single output there
// is nothing to choose. With several and no way to tell, the program must not click on one of
// them blindly: it says so instead.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lnx::input::wlr {

// A window as the compositor's list of toplevels (zwlr_foreign_toplevel_manager_v1) has it.
struct Toplevel {
    bool activated = false;
    bool fullscreen = false;
    std::vector<std::size_t> outputs; // the outputs it is on, by their index
};

// outputs: how many there are; pointerOn: the one a cursor session shows the pointer on.
// Nothing when it cannot be told.
std::optional<std::size_t> videoOutput(std::size_t outputs, std::optional<std::size_t> pointerOn,
                                       std::span<const Toplevel> toplevels);

// What the user is told when it cannot be told, for the refusal before anything has moved.
std::string noVideoOutput(std::size_t outputs);

} // namespace lnx::input::wlr
