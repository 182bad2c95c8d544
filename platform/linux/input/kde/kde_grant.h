// KDE Plasma's permission to move the pointer and click: KWin offers fake input only to a
// program that a desktop entry of its applications menu names, by the program's absolute path
// in Exec=, with org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces. The package's own entry
// names /usr/bin/verrimot so; a copy run from elsewhere gets such an entry of the user's own
// only when asked (verrimot --allow-on-kde). The program never writes one unasked.
//
// KWin finds the entry by splitting its Exec= value with Qt's QProcess::splitCommand, which
// takes double quotes for grouping and nothing else: it keeps the backslashes and the doubled
// percent signs with which the desktop entry format escapes some characters. So the path goes
// into Exec= in double quotes with nothing escaped, which both read as the path itself, and a
// path that would need an escape gets no entry at all: one KWin would not recognise is no
// permission, only a promise of one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lnx::input::kde {

// What KWin must offer the program.
inline constexpr std::string_view grantedInterfaces = "org_kde_kwin_fake_input";

// Why no Exec= can name a path so that KWin and the desktop entry format read it alike.
enum class PathProblem {
    none,
    notAbsolute,
    notUtf8,          // a desktop entry is UTF-8 text
    controlCharacter, // no desktop entry value can hold one
    escapedCharacter, // " ` $ \ or %: escaped (or doubled) by the format, read as such by KWin
};
PathProblem pathProblem(std::string_view program);

// program as the first word of an Exec= value, read as program by KWin and by the desktop
// entry format alike; nothing when pathProblem finds a problem.
std::optional<std::string> execWord(std::string_view program);

// The text of a desktop entry that grants program the interfaces, shown in no menu.
std::optional<std::string> grantEntry(std::string_view program);

// The user's data folder by the XDG base directory rules, from XDG_DATA_HOME and HOME (each
// null when unset): XDG_DATA_HOME when it is an absolute path (any other value is ignored),
// else HOME's .local/share when HOME is an absolute path; nothing when neither is.
std::optional<std::string> dataHome(const char* xdgDataHome, const char* home);

// The file the entry for program goes to in the user's data folder: one name per program
// path, so that copies do not clash.
std::string grantFile(std::string_view dataHome, std::string_view program);

// This very executable by its canonical path, or nothing if it cannot be told.
std::optional<std::string> thisProgram();

// text for a message on a terminal: control characters written as escapes, so that a path
// cannot move the cursor or change the terminal's state.
std::string shown(std::string_view text);

// verrimot --allow-on-kde: writes the entry for this very executable and says where on
// standard output. Returns the exit status: 0 once the entry is written (also when the
// confirmation could not be printed, which standard error then says), 1 with the reason on
// standard error when no entry is written.
int allowThisProgram();

} // namespace lnx::input::kde
