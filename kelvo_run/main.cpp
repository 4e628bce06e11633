#include <cstdio>
#include <iostream>

#include "kelvo_run/command_line.h"
#include "kelvo_run/run.h"

int main(int argc, char** argv) {
    // Log lines reach a pipe or file as they happen, interleaved with the diagnostics.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    RunOptions options;
    const int status = parse_command_line(argc, argv, options, std::cout, std::cerr);
    if (status >= 0) return status;
    return run_program(options, std::cout, std::cerr);
}
