#include "kelvo_run/dap/dap_program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int serve_dap(DapWindowOpener open_window) {
    // A client that goes away is seen as a failed write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    fflush(stdout);
    const int protocol = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0) {
        perror("kelvo_run: --dap");
        return 2;
    }
    dup2(STDERR_FILENO, STDOUT_FILENO);
    int status = 0;
    {
        DapChannel channel(STDIN_FILENO, protocol);
        DapSession session(channel, std::move(open_window));
        status = session.serve();
    }
    close(protocol);
    return status;
}
