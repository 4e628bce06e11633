/*
 * Hands the parsed options to one of three runners and returns its status as the exit code. The
 * order of the tests decides: options.dap beats a window, and a listing goes to run_program even
 * when a window was also asked for.
 */
#include <cstdio>
#include <iostream>

#include "kelvo_run/command_line.h"
#include "kelvo_run/dap/dap_program.h"
#include "kelvo_run/run.h"
#ifdef KELVO_RUN_WINDOW
#include "kelvo_run/run_window.h"
#endif

int main(int argc, char** argv) {
    // Log lines reach a pipe or file as they happen, interleaved with the diagnostics.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    RunOptions options;
    const int status = parse_command_line(argc, argv, options, std::cout, std::cerr);
    // A negative status means carry on; zero or more is already the exit code.
    if (status >= 0) return status;
    if (options.dap) {
#ifdef KELVO_RUN_WINDOW
        return serve_dap(open_dap_window);
#else
        return serve_dap(nullptr);
#endif
    }
    if (options.window && !options.list) {
#ifdef KELVO_RUN_WINDOW
        return run_in_window(options, std::cout, std::cerr);
#else
        std::cerr << "kelvo_run: this build has no window (it was built without SFML)\n";
        return 2;
#endif
    }
    return run_program(options, std::cout, std::cerr);
}
