// KDE Plasma's permission to move the pointer and click: KWin offers fake input only to a
// program that a desktop entry of its applications menu names, by the program's absolute path
// in Exec=, with org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces. The package's own entry
// names /usr/bin/verrimot so; a copy run from elsewhere gets such an entry of the user's own
// only when asked (verrimot --allow-on-kde). The program never writes one unasked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lnx::input::kde {

// What KWin must offer the program.
inline constexpr std::string_view grantedInterfaces = "org_kde_kwin_fake_input";

// program as the first word of an Exec= value: quoted and escaped as the desktop entry format
// wants, so that any path, spaces and quotes included, reads back as itself. Nothing for a path
// that no Exec= can carry (a control character) or that is not absolute.
std::optional<std::string> execWord(std::string_view program);

// The text of a desktop entry that grants program the interfaces, shown in no menu.
std::optional<std::string> grantEntry(std::string_view program);

// The file the entry for program goes to in the user's applications folder (dataHome, which is
// XDG_DATA_HOME or ~/.local/share): one name per program path, so that copies do not clash.
std::string grantFile(std::string_view dataHome, std::string_view program);

// This very executable by its canonical path, or nothing if it cannot be told.
std::optional<std::string> thisProgram();

// verrimot --allow-on-kde: writes the entry for this very executable, says where on standard
// output, and returns the exit status (0, or 1 with the reason on standard error).
int allowThisProgram();

} // namespace lnx::input::kde
