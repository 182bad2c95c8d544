// The program's entry on the simulated desktop, for the tests: what WinMain or main do on a
// real one.
#pragma once

#include "platform/sim/sim.h"

// Runs the whole program on world: creates Form1, raises its load event and dispatches events
// until the process ends or virtual time reaches until. Each row shows theChange and Label1's
// text as they were at that moment; Label1_Change gets a row of its own where it runs.
sim::Trace runProgram(const sim::World& world, double until);
