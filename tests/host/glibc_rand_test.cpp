#include "host/glibc_rand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

// Differential test against the C library itself, which is glibc wherever the tests run.
TEST(GlibcRandTest, DrawsWhatTheCLibraryDrawsForEverySeed) {
    std::vector<unsigned int> seeds = {0, 1, 2, 7, 12345, 127773, 2147483646, 2147483647,
                                       2147483648u, 2836, 4294967295u};
    std::mt19937 pick(20261224);
    for (int n = 0; n < 300; ++n) seeds.push_back(unsigned(pick()));
    for (unsigned int seed : seeds) {
        srand(seed);
        GlibcRand ours(seed);
        for (int n = 0; n < 1000; ++n) {
            const int want = rand();
            const int got = ours.next();
            ASSERT_EQ(got, want) << "seed " << seed << ", draw " << n;
        }
    }
    // Unseeded, both start as if seeded with 1.
    srand(1);
    GlibcRand unseeded;
    for (int n = 0; n < 100; ++n) ASSERT_EQ(unseeded.next(), rand());
    EXPECT_EQ(GlibcRand::MAX, RAND_MAX);
}
