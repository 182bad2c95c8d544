// The wait between ticks: the program's loop once it runs, while no box is open.
//
// FLTK's own wait (Fl::wait) asks Xlib, on every pass, for events that may have come: it
// flushes the X connection, and Xlib's flush reads the socket until it finds nothing, two reads
// that come back empty when nothing happened. A tick where nothing moved needs nothing of the X
// connection, so this wait looks at the X socket only when the kernel says it is readable, and
// otherwise handles the program's own descriptors (fltk_descriptor_watch.h) as FLTK's loop does,
// in the order they were made.
//
// What Xlib may hold without the socket showing it is what a request brought in: the events
// read in with a reply, or while a request was written. So after any request on the connection
// (its request number has moved on) FLTK's pass runs once, which takes those in and handles
// them; and whenever the socket is readable, FLTK's pass handles it, and with it every other
// descriptor found ready, in FLTK's order: the X events before the program's own, so that a
// layout change or a motion the server reported before the wake counts at the tick.
//
// FLTK's timeouts run only in FLTK's passes: the program uses none (its timers are timerfds).
#pragma once

#include <X11/Xlib.h>

namespace lnx {

// Waits until something is ready and handles it; returns after one round. The display is
// FLTK's.
void waitAndHandle(Display* display);

} // namespace lnx
