// A pause that keeps the UI thread's events flowing while it waits.
#pragma once

namespace PauseBas {

// Returns no earlier than seconds after it was entered; pending events are dispatched on every
// pass. A pause of zero or fewer seconds returns at once without dispatching anything.
void Pause(double seconds);

} // namespace PauseBas
