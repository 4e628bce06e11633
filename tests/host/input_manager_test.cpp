/*
 * Checks how InputManager maps a touch point to one of two virtual button rectangles. Several
 * tests hand a set of regions and a table of points to expect_points, which configures a fresh
 * manager and sends the points through check. That helper folds the boolean result and the
 * out-parameter into one InputType, so a table needs a single expected value per point. The other
 * tests use a manager directly, to see its state before regions are set and after they are
 * replaced.
 */
#include "host/input_manager.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Regions {
    int32_t x0, y0, w0, h0, x1, y1, w1, h1;
};

struct PointCase {
    int16_t x, y;
    InputType expected;  // NONE: no hit
};

// A miss must leave the out-parameter as it was, so start from a sentinel.
InputType check(const InputManager& input, int16_t x, int16_t y, bool* hit) {
    // GESTURE works as the sentinel because the tables expect just NONE, BUTTON_0 or BUTTON_1.
    InputType type = GESTURE;
    *hit = input.check_virtual_buttons(x, y, type);
    // A miss that wrote a button returns that button, and a hit that wrote nothing returns
    // GESTURE; both then differ from the expected value.
    return *hit ? type : (type == GESTURE ? NONE : type);
}

void expect_points(const Regions& r, const std::vector<PointCase>& cases) {
    InputManager input;
    input.set_virtual_button_regions(r.x0, r.y0, r.w0, r.h0, r.x1, r.y1, r.w1, r.h1);
    for (const PointCase& c : cases) {
        bool hit = false;
        const InputType got = check(input, c.x, c.y, &hit);
        EXPECT_EQ(got, c.expected) << "point (" << c.x << "," << c.y << ")";
        EXPECT_EQ(hit, c.expected != NONE) << "point (" << c.x << "," << c.y << ")";
    }
}

}  // namespace

TEST(InputManager, DisabledUntilRegionsAreSet) {
    InputManager input;
    // Filled with 7 so that the zeros below prove the getter wrote them.
    int32_t r0[4] = {7, 7, 7, 7}, r1[4] = {7, 7, 7, 7};
    input.get_virtual_button_regions(r0, r1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r0[i], 0);
        EXPECT_EQ(r1[i], 0);
    }
    // The zero regions would contain (0, 0) if they were active.
    for (const PointCase& c : {PointCase{0, 0, NONE}, PointCase{-1, -1, NONE},
                               PointCase{200, 150, NONE}}) {
        bool hit = true;
        EXPECT_EQ(check(input, c.x, c.y, &hit), NONE);
        EXPECT_FALSE(hit);
    }
    EXPECT_FALSE(input.has_buttons());
}

TEST(InputManager, EdgesAreInclusive) {
    // The far edge is x + width itself: 10 + 30 = 40 and 20 + 40 = 60 still hit, 41 and 61 miss.
    expect_points({10, 20, 30, 40, 100, 200, 5, 6},
                  {
                      {10, 20, BUTTON_0},  {40, 60, BUTTON_0},  {40, 20, BUTTON_0},
                      {10, 60, BUTTON_0},  {9, 20, NONE},       {10, 19, NONE},
                      {41, 60, NONE},      {40, 61, NONE},      {100, 200, BUTTON_1},
                      {105, 206, BUTTON_1}, {106, 206, NONE},   {105, 207, NONE},
                      {99, 200, NONE},
                  });
}

TEST(InputManager, RegionZeroWinsWhereRegionsOverlap) {
    // The regions share 25 to 50 on both axes, so (50,50) lies in both and (51,51) in the second
    // alone, which ends at 25 + 50 = 75.
    expect_points({0, 0, 50, 50, 25, 25, 50, 50},
                  {{30, 30, BUTTON_0}, {50, 50, BUTTON_0}, {51, 51, BUTTON_1}, {75, 75, BUTTON_1},
                   {76, 75, NONE}});
}

TEST(InputManager, ZeroSizeRegionsAcceptTheirCornerOnly) {
    expect_points({5, 5, 0, 0, 300, 250, 0, 0},
                  {{5, 5, BUTTON_0}, {6, 5, NONE}, {5, 6, NONE}, {4, 5, NONE},
                   {300, 250, BUTTON_1}, {301, 250, NONE}, {300, 249, NONE}});
}

TEST(InputManager, RegionsOffTheScreenAreTestedLikeAnyOther) {
    // The first region ends at -50 + 20 = -30 and -60 + 20 = -40.
    expect_points({-50, -60, 20, 20, 500, 400, 10, 10},
                  {{-50, -60, BUTTON_0}, {-30, -40, BUTTON_0}, {-29, -40, NONE},
                   {505, 405, BUTTON_1}, {511, 405, NONE}, {0, 0, NONE},
                   {SHRT_MIN, SHRT_MIN, NONE}, {SHRT_MAX, SHRT_MAX, NONE}});
}

TEST(InputManager, HugeRegionsDoNotWrapAround) {
    // x + width exceeds the 32-bit range; the far edge must still lie to the right.
    expect_points({1, 1, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                  {{1, 1, BUTTON_0}, {SHRT_MAX, SHRT_MAX, BUTTON_0}, {0, 0, NONE},
                   {-1, -1, BUTTON_1}, {SHRT_MIN, -1, BUTTON_1}, {0, -1, NONE}});
}

TEST(InputManager, NewRegionsReplaceTheOldAndAreReported) {
    InputManager input;
    input.set_virtual_button_regions(0, 0, 10, 10, 20, 20, 10, 10);
    input.set_virtual_button_regions(100, 110, 12, 13, 200, 210, 14, 15);
    int32_t r0[4], r1[4];
    input.get_virtual_button_regions(r0, r1);
    EXPECT_EQ(std::vector<int32_t>(r0, r0 + 4), (std::vector<int32_t>{100, 110, 12, 13}));
    EXPECT_EQ(std::vector<int32_t>(r1, r1 + 4), (std::vector<int32_t>{200, 210, 14, 15}));
    bool hit = true;
    // (5,5) lay inside the replaced region 0, so a hit here would mean the old one is still
    // active.
    EXPECT_EQ(check(input, 5, 5, &hit), NONE);
    EXPECT_EQ(check(input, 112, 123, &hit), BUTTON_0);
    EXPECT_EQ(check(input, 214, 225, &hit), BUTTON_1);
}
