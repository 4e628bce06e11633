#pragma once
#include <iosfwd>

#include "kelvo_run/run_options.h"

// kelvo_run --window: the run shown in the emulator's window and played by hand, with --watch
// and --record. Returns the exit status, by the headless rules. It lives in a unit of its own
// ending in _sfml.cpp, which the headless core never links.
int run_in_window(const RunOptions& options, std::ostream& out, std::ostream& err);
