#pragma once
#include <iosfwd>

#include "kelvo_run/run_options.h"

// kelvo_run --window: the run shown in the emulator's window and played by hand, with --watch
// and --record. Returns the exit status, by the headless rules. It lives in a unit of its own
// ending in _sfml.cpp, which the headless core never links.
int run_in_window(const RunOptions& options, std::ostream& out, std::ostream& err);

#include <memory>
#include <string>

#include "debugger/dap_session.h"

// The window of kelvo_run --dap with window mode (in the SFML unit dap_window_sfml.cpp).
std::unique_ptr<DapWindow> open_dap_window(const RunOptions& options, const std::string& name,
                                           std::string& error);
