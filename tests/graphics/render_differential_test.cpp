// The renderer's fast paths against the plain step-by-step versions, on random inputs near and
// across the screen edges, with random clip rectangles, backgrounds and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/literal_renderer.h"
#include "support/pixel_set.h"

namespace {

// The sanitized build draws a quarter of the random cases: this build proves the two renderers
// equal on all of them, and the sanitizers, at ten times the cost a case, look for memory and
// undefined-behaviour faults along the same paths. The edge grids stay whole in both.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomCaseShare = 4;
#else
constexpr int kRandomCaseShare = 1;
#endif
// The floor of one matters for small counts: in the sanitized build 60 cases become 15, and 6
// become 6 / 4 = 1, never a loop that runs zero times and passes without checking anything.
int random_cases(int count) { return std::max(1, count / kRandomCaseShare); }

// googletest builds a fresh fixture for each test, so the generator restarts from the same seed
// every time and a test's inputs do not depend on which tests ran before it. Within a test, `same`
// draws from this generator too, so adding or removing one draw anywhere changes all the cases
// that follow.
class Differential : public ::testing::Test {
protected:
    std::mt19937 rng{20261222u};

    // Both ends are inclusive, and `lo` must not exceed `hi`.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // True for `percent` of the hundred equally likely values: coin(10) holds for 0 to 9 only.
    bool coin(int percent = 50) { return uniform(0, 99) < percent; }

    // A coordinate along an axis of the given size: mostly around the screen and its edges,
    // sometimes well beyond it.
    int coordinate(int size) {
        // One case in ten goes to each of the first three ranges and the other seven in ten to the
        // default. For size 400, case 2 gives 388 to 412, straddling the right edge just as case 1
        // straddles the left one.
        switch (uniform(0, 9)) {
            case 0: return uniform(-3000, size + 3000);
            case 1: return uniform(-12, 12);
            case 2: return size + uniform(-12, 12);
            default: return uniform(-60, size + 60);
        }
    }
    int x() { return coordinate(400); }
    int y() { return coordinate(300); }

    // Runs `draw` on the real renderer and `literal` on the plain one over the same random
    // background, clip and text colour; returns false (with a failure) when the buffers differ.
    bool same(const std::string& what, const std::function<void(LowLevelRenderer&)>& draw,
              const std::function<void(LiteralRenderer&)>& literal, bool rows_through = false) {
        // Both screens are created anew for each comparison, so no clip, font or pixels carry over
        // from the previous case.
        TestScreen fast, slow;
        // The noise lets a missing or surplus pixel show in either colour; on a blank buffer,
        // drawing in the background's own colour would change nothing. The shift keeps the top 8
        // of the generator's 32 bits.
        for (uint8_t& byte : fast.bytes) byte = uint8_t(rng() >> 24);
        if (coin(20)) std::fill(fast.bytes.begin(), fast.bytes.end(), uint8_t(coin() ? 0xFF : 0));
        // The copy has to come after the background is final and before anything is drawn, since
        // the comparison at the end assumes identical starting bytes.
        slow.bytes = fast.bytes;
        std::ostringstream clip;
        // The clip may start off screen, and its width and height each have a one in ten chance of
        // being zero or negative. In the other 60 percent of cases the screens keep their initial
        // clip.
        if (coin(40)) {
            const int cx = uniform(-50, 420), cy = uniform(-50, 320);
            const int cw = coin(10) ? uniform(-20, 0) : uniform(1, 450);
            const int ch = coin(10) ? uniform(-20, 0) : uniform(1, 350);
            fast.renderer.set_clip_rect(cx, cy, cw, ch);
            slow.renderer.set_clip_rect(cx, cy, cw, ch);
            clip << " clip(" << cx << "," << cy << "," << cw << "," << ch << ")";
        }
        // The text calls take no colour argument, so the colour has to be set as state, equally on
        // both renderers.
        const bool text_color = coin();
        fast.renderer.set_text_color(text_color);
        slow.renderer.set_text_color(text_color);
        draw(fast.renderer);
        // The plain renderer holds only a reference to slow.renderer, so the clip and text colour
        // set above apply to its drawing as well.
        LiteralRenderer plain(slow.renderer);
        plain.rows_through_renderer = rows_through;
        literal(plain);
        // Comparing the whole buffers also catches pixels changed far away from the shape. The
        // pixel sets for the picture are built only after a mismatch.
        if (fast.bytes == slow.bytes) return true;
        // ADD_FAILURE is not fatal: the test carries on, and the caller uses the false result to
        // count failures and stop early.
        ADD_FAILURE() << what << clip.str() << "\n"
                      << pixel_diff_picture(lit_pixels(fast.renderer), lit_pixels(slow.renderer))
                      << "('+' only fast, '-' only literal)";
        return false;
    }
};

// The separator is empty until the first value is out, so {3, -1} becomes "(3, -1)" and an empty
// list "()". Bools in the list are promoted to int and print as 0 or 1.
std::string describe(std::initializer_list<int> values) {
    std::ostringstream out;
    out << "(";
    const char* separator = "";
    for (int v : values) {
        out << separator << v;
        separator = ", ";
    }
    out << ")";
    return out.str();
}

TEST_F(Differential, Lines) {
    int failures = 0;
    // A broken fast path would fail in thousands of cases, so the loop ends once three have been
    // reported. `same` returns true on a match, so `failures += !same(...)` adds one per mismatch.
    for (int i = 0; i < random_cases(4000) && failures < 3; ++i) {
        int x0 = x(), y0 = y(), x1 = x(), y1 = y();
        // Exactly vertical and horizontal lines would seldom come up by chance. When both coins
        // land, the line shrinks to a single point.
        if (coin(15)) x1 = x0;
        if (coin(15)) y1 = y0;
        // Replaces the end point chosen so far with one at most 3 pixels away on each axis, which
        // includes a line of zero length.
        if (coin(10)) {
            x1 = x0 + uniform(-3, 3);
            y1 = y0 + uniform(-3, 3);
        }
        // Zero and negative thicknesses are part of the usual range; about one line in 25 is very
        // thick instead.
        const int t = coin(4) ? uniform(28, 44) : uniform(-2, 6);
        const bool c = coin();
        // The lambdas capture the loop's locals by reference. That works because `same` runs both
        // before it returns and keeps neither.
        failures += !same("line " + describe({x0, y0, x1, y1, t}),
                          [&](LowLevelRenderer& r) { r.draw_line(x0, y0, x1, y1, c, t); },
                          [&](LiteralRenderer& r) { r.line(x0, y0, x1, y1, c, t); });
    }
}

TEST_F(Differential, LongLinesFromFarAway) {
    int failures = 0;
    for (int i = 0; i < random_cases(60) && failures < 3; ++i) {
        // The second end mirrors the first through a random point p of the screen area, because 2p
        // - x0 makes p the midpoint: x0 = -150000 with p = 200 gives x1 = 150400. Lines get about
        // 300,000 pixels long this way, so the case count is far lower than for the ordinary
        // lines.
        const int x0 = uniform(-150000, 150000), y0 = uniform(-150000, 150000);
        // Aimed roughly through the screen, so that some part of it usually shows.
        const int x1 = 2 * uniform(0, 400) - x0, y1 = 2 * uniform(0, 300) - y0;
        const int t = uniform(-2, 6);
        const bool c = coin();
        failures += !same("line " + describe({x0, y0, x1, y1, t}),
                          [&](LowLevelRenderer& r) { r.draw_line(x0, y0, x1, y1, c, t); },
                          [&](LiteralRenderer& r) { r.line(x0, y0, x1, y1, c, t); });
    }
}

TEST_F(Differential, Rectangles) {
    int failures = 0;
    for (int i = 0; i < random_cases(1200) && failures < 3; ++i) {
        // Here rx and ry are the rectangle's position, not radii as in the ellipse tests. Widths
        // and heights from -12 up cover empty and negative sizes.
        const int rx = x(), ry = y(), w = uniform(-12, 130), h = uniform(-12, 130);
        const int t = uniform(-2, 6);
        const bool c = coin(), filled = coin(70);
        failures += !same(std::string(filled ? "filled " : "") + "rectangle " +
                              describe({rx, ry, w, h, t}),
                          [&](LowLevelRenderer& r) {
                              if (filled)
                                  r.draw_filled_rectangle(rx, ry, w, h, c, t);
                              else
                                  r.draw_rectangle(rx, ry, w, h, c, t);
                          },
                          [&](LiteralRenderer& r) {
                              if (filled)
                                  r.filled_rectangle(rx, ry, w, h, c, t);
                              else
                                  r.rectangle(rx, ry, w, h, c, t);
                          });
    }
}

TEST_F(Differential, Circles) {
    int failures = 0;
    for (int i = 0; i < random_cases(2500) && failures < 3; ++i) {
        const int kind = uniform(0, 3);  // circle, disc, corner arc, arc
        int cx = x(), cy = y();
        // Discs stop at radius 160 because their cost grows with the area; larger ones have a
        // short test of their own below. The outlines go up to 500 here and far beyond in the next
        // step.
        int radius = coin(10) ? uniform(-3, 3) : uniform(-3, kind == 1 ? 160 : 500);
        if (kind != 1 && coin(15)) {
            // A big circle whose rim crosses the screen.
            radius = uniform(1000, 60000);
            // Shifting the centre sideways by the radius brings the leftmost or rightmost point of
            // the rim back near the screen. With radius 1000 and a base of 200 the centre is at
            // 1200 and the rim's left end at 200, before the jitter of up to 300.
            cx = uniform(0, 400) + (coin() ? radius : -radius) + uniform(-300, 300);
        }
        // The range is wider than four quadrants, so -1 and 5 check that both versions treat an
        // unknown quadrant alike.
        const int quadrant = uniform(-1, 5);
        // Angles cover two turns either way, and the end may lie before the start. A tenth of the
        // cases span exactly 360 degrees, where start and end point in the same direction.
        const int start = uniform(-720, 720), end = coin(10) ? start + 360 : uniform(-720, 720);
        const bool c = coin();
        failures += !same("circle kind " + std::to_string(kind) + " " +
                              describe({cx, cy, radius, quadrant, start, end}),
                          [&](LowLevelRenderer& r) {
                              // The numbering of `kind` must match the switch in the other lambda
                              // and the `kind == 1` tests above. Quadrant and angles appear in the
                              // failure text for every kind, though circles and discs ignore them.
                              switch (kind) {
                                  case 0: r.draw_circle(cx, cy, radius, c); break;
                                  case 1: r.draw_filled_circle(cx, cy, radius, c); break;
                                  case 2: r.draw_corner_arc(cx, cy, radius, quadrant, c); break;
                                  default: r.draw_arc(cx, cy, radius, start, end, c); break;
                              }
                          },
                          [&](LiteralRenderer& r) {
                              switch (kind) {
                                  case 0: r.circle(cx, cy, radius, c); break;
                                  case 1: r.filled_circle(cx, cy, radius, c); break;
                                  case 2: r.corner_arc(cx, cy, radius, quadrant, c); break;
                                  default: r.arc(cx, cy, radius, start, end, c); break;
                              }
                          });
    }
}

TEST_F(Differential, BigDiscsAcrossTheScreen) {
    int failures = 0;
    for (int i = 0; i < random_cases(6) && failures < 3; ++i) {
        const int radius = uniform(600, 1500);
        // At either extreme of cx the disc just reaches the screen's first column or the one past
        // its last, so the cases range from a sliver of rim to a fully covered screen. A few discs
        // near the corners may miss it altogether.
        const int cx = uniform(-radius, 400 + radius), cy = uniform(-radius / 2, 300 + radius / 2);
        const bool c = coin();
        failures += !same("disc " + describe({cx, cy, radius}),
                          [&](LowLevelRenderer& r) { r.draw_filled_circle(cx, cy, radius, c); },
                          [&](LiteralRenderer& r) { r.filled_circle(cx, cy, radius, c); });
    }
}

TEST_F(Differential, RoundedRectangles) {
    int failures = 0;
    for (int i = 0; i < random_cases(1500) && failures < 3; ++i) {
        const int rx = x(), ry = y(), w = uniform(-10, 220), h = uniform(-10, 220);
        // A radius of up to 130 is more than half of even the longest side (220 / 2 = 110), so
        // many cases ask for corners larger than the rectangle can hold.
        const int radius = coin(10) ? uniform(-5, 0) : uniform(0, 130);
        const bool c = coin(), filled = coin();
        failures += !same(std::string(filled ? "filled " : "") + "rounded rectangle " +
                              describe({rx, ry, w, h, radius}),
                          [&](LowLevelRenderer& r) {
                              r.draw_rounded_rectangle(rx, ry, w, h, radius, c, filled);
                          },
                          [&](LiteralRenderer& r) {
                              r.rounded_rectangle(rx, ry, w, h, radius, c, filled);
                          });
    }
}

TEST_F(Differential, Ellipses) {
    int failures = 0;
    for (int i = 0; i < random_cases(2000) && failures < 3; ++i) {
        const bool filled = coin();
        int rx, ry;
        // Radii are drawn again until the pair is allowed: an outline needs one nonzero radius,
        // and a filled ellipse must respect the 32-bit limit of the plain version. The bound of
        // 215 fits that limit closely: 215^4 is 2,136,750,625, just below 2^31 = 2,147,483,648,
        // while 216^4 is above it. The check multiplies in 64 bits so that it cannot overflow
        // itself.
        do {
            rx = coin(10) ? uniform(-4, 4) : uniform(coin(25) ? -215 : -10, 215);
            ry = coin(10) ? uniform(-4, 4) : uniform(-10, 215);
        } while ((!filled && rx == 0 && ry == 0) ||
                 (filled && int64_t(rx) * rx * ry * ry >= (int64_t(1) << 31)));
        const int cx = x(), cy = y();
        const bool c = coin();
        failures += !same(std::string(filled ? "filled " : "") + "ellipse " +
                              describe({cx, cy, rx, ry}),
                          [&](LowLevelRenderer& r) {
                              if (filled)
                                  r.draw_filled_ellipse(cx, cy, rx, ry, c);
                              else
                                  r.draw_ellipse(cx, cy, rx, ry, c);
                          },
                          [&](LiteralRenderer& r) {
                              if (filled)
                                  r.filled_ellipse(cx, cy, rx, ry, c);
                              else
                                  r.ellipse(cx, cy, rx, ry, c);
                          });
    }
}

TEST_F(Differential, FilledEllipsesWithNegativeRx) {
    // A negative rx lets the row search grow far past the radius, so its products outgrow 32
    // bits even where rx^2 * ry^2 fits.
    int failures = 0;
    // A fixed grid of six rx by six ry values, run in full in both builds; only the centres are
    // random.
    for (int rx = -215; rx <= -195 && failures < 3; rx += 4)
        for (int ry = 190; ry <= 215 && failures < 3; ry += 5) {
            if (int64_t(rx) * rx * ry * ry >= (int64_t(1) << 31)) continue;
            const int cx = x(), cy = y();
            failures += !same("filled ellipse " + describe({cx, cy, rx, ry}),
                              [&](LowLevelRenderer& r) { r.draw_filled_ellipse(cx, cy, rx, ry, true); },
                              [&](LiteralRenderer& r) { r.filled_ellipse(cx, cy, rx, ry, true); });
        }
}

TEST_F(Differential, BigEllipsesCrossingTheScreen) {
    // The rim crosses the screen far from the walk's starting points, anywhere from its side
    // points to its diagonal.
    int failures = 0;
    for (int i = 0; i < random_cases(600) && failures < 3; ++i) {
        // Each radius is small in one case of five, independently of the other, so very flat and
        // very narrow ellipses turn up next to huge ones.
        const int rx = coin(20) ? uniform(1, 400) : uniform(1000, 150000);
        const int ry = coin(20) ? uniform(1, 400) : uniform(1000, 150000);
        // Thousandths of a radian over one full turn, so any part of the rim can be the one on
        // screen.
        const double angle = uniform(0, 6283) / 1000.0;
        // Solves for the centre that puts the rim point at `angle` near the middle of the screen,
        // (200, 150). With rx = 1000 and angle 0, cx is -800 and the rim's right end falls on -800
        // + 1000 = 200, give or take 20.
        const int cx = 200 - int(rx * std::cos(angle)) + uniform(-20, 20);
        const int cy = 150 - int(ry * std::sin(angle)) + uniform(-20, 20);
        const bool c = coin();
        failures += !same("ellipse " + describe({cx, cy, rx, ry}),
                          [&](LowLevelRenderer& r) { r.draw_ellipse(cx, cy, rx, ry, c); },
                          [&](LiteralRenderer& r) { r.ellipse(cx, cy, rx, ry, c); });
    }
}

TEST_F(Differential, EllipsesJustOffEachEdge) {
    // Nothing of an ellipse outside its bounding box may be lost by skipping it whole.
    int failures = 0;
    for (int rx = -16; rx <= 16 && failures < 3; ++rx)
        for (int ry = -25; ry <= 25 && failures < 3; ++ry) {
            if (rx == 0 && ry == 0) continue;
            // Negative radii are kept in the calls, but the box reaches their absolute value to
            // each side of the centre.
            const int ax = std::abs(rx), ay = std::abs(ry);
            // Each centre leaves the box exactly one pixel outside. For ax = 5 the left one spans
            // columns -11 to -1 and the right one 400 to 410, the first column past the edge.
            const int centres[4][2] = {{-ax - 1, 150}, {400 + ax, 150}, {200, -ay - 1}, {200, 300 + ay}};
            // The failure count is not looked at inside this loop, so one pair of radii can report
            // up to four mismatches.
            for (const auto& centre : centres) {
                const int cx = centre[0], cy = centre[1];
                failures += !same("ellipse " + describe({cx, cy, rx, ry}),
                                  [&](LowLevelRenderer& r) { r.draw_ellipse(cx, cy, rx, ry, true); },
                                  [&](LiteralRenderer& r) { r.ellipse(cx, cy, rx, ry, true); });
            }
        }
}

TEST_F(Differential, Triangles) {
    int failures = 0;
    for (int i = 0; i < random_cases(2000) && failures < 3; ++i) {
        // The array holds x and y alternately, so the odd indices are the rows of the three
        // vertices.
        int v[6] = {x(), y(), x(), y(), x(), y()};
        if (coin(25)) v[3] = v[1];  // flat top or bottom, in some order
        // Together with the line above this puts all three vertices on one row, a triangle of no
        // height.
        if (coin(5)) v[5] = v[1];
        const bool c = coin(), filled = coin(80);
        failures += !same(std::string(filled ? "filled " : "") + "triangle " +
                              describe({v[0], v[1], v[2], v[3], v[4], v[5]}),
                          [&](LowLevelRenderer& r) {
                              if (filled)
                                  r.draw_filled_triangle(v[0], v[1], v[2], v[3], v[4], v[5], c);
                              else
                                  r.draw_triangle(v[0], v[1], v[2], v[3], v[4], v[5], c);
                          },
                          [&](LiteralRenderer& r) {
                              if (filled)
                                  r.filled_triangle(v[0], v[1], v[2], v[3], v[4], v[5], c);
                              else
                                  r.triangle(v[0], v[1], v[2], v[3], v[4], v[5], c);
                          });
    }
}

TEST_F(Differential, TrianglesWithManyRowsOffScreen) {
    // Edges stepped over long stretches of invisible rows, at all magnitudes of x.
    int failures = 0;
    for (int i = 0; i < random_cases(400) && failures < 3; ++i) {
        // Even with the largest spread, two x values differ by at most 2,000,000,000, which still
        // fits in an int.
        const int spread = std::vector<int>{500, 20000, 3000000, 1000000000}[size_t(uniform(0, 3))];
        // A third of the triangles reach 300,000 rows beyond the screen on either side, the others
        // 30,000.
        const int reach = uniform(0, 2) == 0 ? 300000 : 30000;
        int v[6];
        for (int k = 0; k < 3; ++k) {
            v[2 * k] = uniform(200 - spread, 200 + spread);
            v[2 * k + 1] = uniform(-reach, 300 + reach);
        }
        if (coin(20)) v[3] = v[1];
        const bool c = coin();
        // The closing `true` lets the plain version draw its rows with the real draw_line, which
        // keeps so many invisible rows affordable. What is compared here is therefore the stepping
        // of the edges; row drawing is covered by the line tests.
        failures += !same("filled triangle " + describe({v[0], v[1], v[2], v[3], v[4], v[5]}),
                          [&](LowLevelRenderer& r) {
                              r.draw_filled_triangle(v[0], v[1], v[2], v[3], v[4], v[5], c);
                          },
                          [&](LiteralRenderer& r) {
                              r.filled_triangle(v[0], v[1], v[2], v[3], v[4], v[5], c);
                          },
                          true);
    }
}

TEST_F(Differential, FlatFillsWithRoundingTies) {
    // Edges that start far to the side, where the float grid is coarse, and reach the screen
    // after many rows. Their slopes are odd multiples of a power of two near that grid, so the
    // sums keep landing half-way between grid points and round to even.
    int failures = 0;
    for (int i = 0; i < random_cases(1500) && failures < 3; ++i) {
        const int m = uniform(4, 17);
        const int rows = 1 << m;
        // The lower bound of -m keeps q + m from going negative, as it is used as a shift count
        // below.
        const int q = uniform(std::max(-m, -6), 6);
        const int64_t odd = 2 * int64_t(uniform(0, 1 << uniform(0, 12))) + 1;
        // Over 2^m rows this gives a slope of odd * 2^q per row. For m = 4, q = -2 and odd = 3, dx
        // is 3 * 2^2 = 12 over 16 rows, or 0.75 = 3 * 2^-2.
        const int64_t dx = (coin() ? 1 : -1) * odd * (int64_t(1) << (q + m));
        // The product can go far past the int range, which is why it is held in 64 bits. A skipped
        // case still uses up an iteration, and the bound leaves room for the small offsets added
        // to far_x and near_x.
        if (dx > 2000000000 || dx < -2000000000) continue;
        const int near_x = uniform(-40, 440);
        const int far_x = int(near_x - dx);
        // The third vertex is either near the screen too, or almost straight above or below the
        // far vertex, which makes the rows near the flat edge extremely wide.
        const int other_x = coin() ? uniform(-40, 440) : far_x + uniform(-5, 5);
        const bool c = coin(), bottom = coin();
        // The far vertex lies `rows` rows from the near edge, which ends on or near the screen.
        const int near_y = uniform(-10, 310);
        failures += !same(std::string(bottom ? "bottom" : "top") + " flat fill " +
                              describe({far_x, near_x, other_x, near_y, rows}),
                          [&](LowLevelRenderer& r) {
                              // The two fills take their vertices in different orders: the
                              // bottom-flat one has the far vertex first, above the flat edge, and
                              // the top-flat one has it last, below.
                              if (bottom)
                                  r.fill_bottom_flat_triangle(far_x, near_y - rows, near_x, near_y,
                                                              other_x, near_y, c);
                              else
                                  r.fill_top_flat_triangle(near_x, near_y, other_x, near_y, far_x,
                                                           near_y + rows, c);
                          },
                          [&](LiteralRenderer& r) {
                              if (bottom)
                                  r.fill_bottom_flat(far_x, near_y - rows, near_x, near_y, other_x,
                                                     near_y, c);
                              else
                                  r.fill_top_flat(near_x, near_y, other_x, near_y, far_x,
                                                  near_y + rows, c);
                          },
                          true);
    }
}

TEST_F(Differential, Polygons) {
    int failures = 0;
    for (int i = 0; i < random_cases(800) && failures < 3; ++i) {
        // Zero, one and two points are included, which do not enclose an area. The points are
        // independent, so larger polygons often cross themselves.
        std::vector<std::pair<int, int>> points(size_t(uniform(0, 7)));
        for (auto& p : points) p = {x(), y()};
        const bool c = coin(), filled = coin();
        std::ostringstream what;
        what << (filled ? "filled " : "") << "polygon";
        for (const auto& p : points) what << " (" << p.first << "," << p.second << ")";
        failures += !same(what.str(),
                          [&](LowLevelRenderer& r) {
                              if (filled)
                                  r.draw_filled_polygon(points, c);
                              else
                                  r.draw_polygon(points, c);
                          },
                          [&](LiteralRenderer& r) {
                              if (filled)
                                  r.filled_polygon(points, c);
                              else
                                  r.polygon(points, c);
                          });
    }
}

TEST_F(Differential, Text) {
    const Font* fonts[] = {&font_5x5_obj, &font_pzim3x5_obj, &font_BMSPA_obj, &font_m38_obj,
                           &font_Commo_Monospaced_obj, &font_7linedigital_obj};
    int failures = 0;
    for (int i = 0; i < random_cases(2500) && failures < 3; ++i) {
        std::string text;
        // The codes from -128 to 31 include 0. The renderers get text.c_str(), so they stop at the
        // first zero, and the size in the failure text can exceed the number of characters drawn.
        for (int n = uniform(0, 12); n > 0; --n)
            text += char(coin(90) ? uniform(32, 127) : uniform(-128, 31));
        // The upper index must follow the number of entries in `fonts`.
        const Font* font = fonts[uniform(0, 5)];
        const int tx = coin(10) ? uniform(-2000000000, 2000000000) : uniform(-80, 430);
        const int ty = uniform(-40, 320);
        const int scale = coin(80) ? uniform(-1, 4) : uniform(5, 40);
        const int spacing = uniform(-2, 3);
        const bool scaled = coin(60);
        std::string what = std::string(scaled ? "draw_string_scaled " : "draw_string ") +
                           describe({tx, ty, scale, spacing, int(text.size())});
        // Only the scaled variant returns an end position. For draw_string both stay 0, so the
        // comparison after the call holds trivially.
        int fast_end = 0, slow_end = 0;
        const bool equal = same(
            what,
            [&](LowLevelRenderer& r) {
                // The font is set inside each callback because `same` creates its screens anew and
                // sets only clip and text colour on them.
                r.set_font(font);
                // The real renderer's diagnostics would otherwise flood the output, and the plain
                // one prints none. googletest allows one stderr capture at a time, so it has to be
                // closed before this callback returns.
                testing::internal::CaptureStderr();
                if (scaled)
                    fast_end = r.draw_string_scaled(tx, ty, text.c_str(), scale, spacing);
                else
                    r.draw_string(tx, ty, text.c_str(), spacing);
                testing::internal::GetCapturedStderr();
            },
            [&](LiteralRenderer& r) {
                r.set_font(font);
                if (scaled)
                    slow_end = r.string_scaled(tx, ty, text.c_str(), scale, spacing);
                else
                    r.string(tx, ty, text.c_str(), spacing);
            });
        EXPECT_EQ(fast_end, slow_end) << what;
        // A case with both wrong pixels and a wrong end position counts as one failure.
        failures += !equal || fast_end != slow_end;
    }
}

TEST_F(Differential, Bitmaps) {
    int failures = 0;
    for (int i = 0; i < random_cases(1500) && failures < 3; ++i) {
        const int w = uniform(-2, 45), h = uniform(-2, 30);
        // Rows are padded to whole bytes: w = 9 needs (9 + 7) / 8 = 2 bytes, so h = 3 takes 6. A
        // negative height makes the product negative, hence the clamp to 0. The extra byte keeps
        // the vector from being empty, so data() points at a real element even for empty bitmaps.
        std::vector<uint8_t> data(size_t(std::max(0, (w + 7) / 8 * h)) + 1);
        for (uint8_t& byte : data) byte = uint8_t(uniform(0, 255));
        const int bx = uniform(-50, 440), by = uniform(-40, 330);
        const bool invert = coin();
        failures += !same("bitmap " + describe({bx, by, w, h, invert}),
                          [&](LowLevelRenderer& r) { r.draw_bitmap(data.data(), bx, by, w, h, invert); },
                          [&](LiteralRenderer& r) { r.bitmap(data.data(), bx, by, w, h, invert); });
    }
}

}  // namespace
