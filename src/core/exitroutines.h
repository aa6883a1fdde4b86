#pragma once

#include <functional>

namespace launcher {

// Routines to run once before the program ends (stopping a running download).
// Both functions are thread-safe.
void registerExitRoutine(std::function<void()> routine);

// Runs every registered routine once, in registration order; routines already
// run are not run again. Returns the number run by this call.
int runExitRoutines();

} // namespace launcher
