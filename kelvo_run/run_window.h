#pragma once
#include "kelvo_run/run.h"

// The windowed front end: drives `run` (already begun) with the events of a desktop window,
// presenting every frame at the emulator's pace, and returns run.finish()'s status. It lives
// in a unit of its own ending in _sfml.cpp, which the headless core never links.
int run_window(Run& run, const RunOptions& options);
