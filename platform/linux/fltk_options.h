// FLTK's options (visible focus, tooltips, ...) settled for the run without its preferences
// files: FLTK 1.3 reads them from ~/.fltk/fltk.org/fltk.prefs and /etc/fltk/fltk.org/fltk.prefs
// the first time a widget asks for one (a box's button taking the focus, a click on it), and
// writes both back on the way, creating the user's file and, as root, the system's. The program
// writes no files, so its options are FLTK's defaults, set before any widget can ask.
#pragma once

namespace lnx {

// Marks FLTK's options as read, each at its default; FLTK then never opens its preferences.
void settleFltkOptions();

} // namespace lnx
