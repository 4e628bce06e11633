#pragma once
#include <cstdint>

// The C library's rand() and srand() as glibc computes them (its default additive feedback
// generator, 31 words), for hosts whose own C library draws another sequence for the same
// seed: the web page uses it so that a seed plays the board game's dice as on the desktop.
class GlibcRand {
public:
    static constexpr int MAX = 2147483647;

    explicit GlibcRand(unsigned int seed = 1) { this->seed(seed); }
    void seed(unsigned int seed);
    // The next number from 0 to MAX.
    int next();

private:
    static constexpr int DEGREE = 31;
    static constexpr int SEPARATION = 3;

    int32_t state[DEGREE] = {};
    int front = SEPARATION;
    int rear = 0;
};
