#pragma once

// Sends everything written to the standard output (by printf or std::cout) to /dev/null
// while it lives, and puts the real standard output back afterwards.
class StdoutSilencer {
public:
    StdoutSilencer();
    ~StdoutSilencer();

    StdoutSilencer(const StdoutSilencer&) = delete;
    StdoutSilencer& operator=(const StdoutSilencer&) = delete;

private:
    int saved = -1;
};
