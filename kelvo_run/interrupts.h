#pragma once
#include <csignal>

// While one lives, an interrupt (Ctrl-C) or a polite kill (SIGTERM) is only noted, so that the
// run can end cleanly after its frame; a second one acts as it would have at once.
class CaughtInterrupts {
public:
    CaughtInterrupts();
    ~CaughtInterrupts();

    // The signal that came, or 0.
    static int signal();
    // Ends the process as the signal would have (after everything was cleaned up).
    static void act_on(int signal);

    CaughtInterrupts(const CaughtInterrupts&) = delete;
    CaughtInterrupts& operator=(const CaughtInterrupts&) = delete;

private:
    struct sigaction previous_int {};
    struct sigaction previous_term {};
};
