#pragma once
#include <iosfwd>
#include <string>

#include "kelvo_run/run_options.h"

// Reads the command line into `options`. Returns -1 when the run should go ahead; otherwise
// the exit status: 0 after --help or --version (printed on `out`), 2 after a usage error
// (reported on `err` as "kelvo_run: what went wrong").
int parse_command_line(int argc, const char* const* argv, RunOptions& options, std::ostream& out,
                       std::ostream& err);

// The --help page and the --version line.
extern const char* const HELP_TEXT;
std::string version_line();
