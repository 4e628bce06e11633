#pragma once
#include "debugger/dap_session.h"
#include "kelvo_run/dap/dap_channel.h"

// kelvo_run --dap: speaks the Debug Adapter Protocol on standard input and output until the
// client disconnects. Standard output carries the protocol alone: whatever else the process
// writes there goes to standard error. `open_window` is null in a build without a window.
int serve_dap(DapWindowOpener open_window);
