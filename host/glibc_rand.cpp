#include "host/glibc_rand.h"

void GlibcRand::seed(unsigned int seed) {
    if (seed == 0) seed = 1;
    state[0] = int32_t(seed);
    // state[i] = 16807 * state[i - 1] modulo 2^31 - 1, by Schrage's method as glibc does it.
    int32_t word = int32_t(seed);
    for (int i = 1; i < DEGREE; ++i) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        int64_t next_word = 16807 * lo - 2836 * hi;
        if (next_word < 0) next_word += 2147483647;
        word = int32_t(next_word);
        state[i] = word;
    }
    front = SEPARATION;
    rear = 0;
    for (int n = 0; n < 10 * DEGREE; ++n) next();
}

int GlibcRand::next() {
    const uint32_t value = uint32_t(state[front]) + uint32_t(state[rear]);
    state[front] = int32_t(value);
    if (++front >= DEGREE) {
        front = 0;
        ++rear;
    } else if (++rear >= DEGREE) {
        rear = 0;
    }
    // The lowest bit is the least random one.
    return int(value >> 1);
}
