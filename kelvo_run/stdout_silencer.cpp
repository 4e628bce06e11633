/*
 * Redirects descriptor 1 itself, so that stdio, iostreams and direct writes are silenced together.
 */
#include "kelvo_run/stdout_silencer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

StdoutSilencer::StdoutSilencer() {
    std::cout.flush();
    fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = dup(STDOUT_FILENO);
    if (saved >= 0) dup2(null, STDOUT_FILENO);
    close(null);
}

StdoutSilencer::~StdoutSilencer() {
    if (saved < 0) return;
    // Flushed while descriptor 1 is still /dev/null; text left buffered would appear after the
    // restore.
    std::cout.flush();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}
