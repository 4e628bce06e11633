#pragma once
#include <iosfwd>

#include "kelvo_run/run_options.h"

// kelvo_run --window: the run shown in the emulator's window and played by hand. Returns the
// exit status, as the headless run does.
int run_in_window(const RunOptions& options, std::ostream& out, std::ostream& err);
