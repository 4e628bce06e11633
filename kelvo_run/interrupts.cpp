#include "kelvo_run/interrupts.h"

#include <signal.h>

namespace {

volatile std::sig_atomic_t caught = 0;

void note(int signal) {
    caught = signal;
}

}  // namespace

CaughtInterrupts::CaughtInterrupts() {
    caught = 0;
    struct sigaction action {};
    action.sa_handler = note;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
    // A signal the program was started to ignore (by nohup, or in the background of a shell
    // script) stays ignored.
    if (previous_int.sa_handler == SIG_IGN) sigaction(SIGINT, &previous_int, nullptr);
    if (previous_term.sa_handler == SIG_IGN) sigaction(SIGTERM, &previous_term, nullptr);
}

CaughtInterrupts::~CaughtInterrupts() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
}

int CaughtInterrupts::signal() {
    return caught;
}

void CaughtInterrupts::act_on(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
