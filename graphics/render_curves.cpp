#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/low_level_render.h"

namespace {

using wide = __int128;

constexpr double kPi = 3.14159265358979323846;

// Largest s with s * s <= n, for n < 2^62.
int64_t isqrt(int64_t n) {
    int64_t s = int64_t(std::sqrt(double(n)));
    while (s > 0 && s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

// The visible window, inclusive, in 64-bit so that offsets from far-off centres do not overflow.
struct Window {
    int64_t left, top, right, bottom;
};

// The midpoint walk from (a, b) = (r, 0). Its error term equals a^2 + b^2 + 2b - r^2 at every
// step, so the visits of each b can be found on their own: a runs down from first(b) to
// max(last(b), b), where last(b) = isqrt(r^2 - b^2 - 2b), first(0) = r and
// first(b) = max(last(b), last(b - 1) - 1); the walk ends at the first b with first(b) < b.
// Calls visit(a, b) for the visits whose b lies in [b_lo, b_hi].
template <class Visit>
void walk_rows(int64_t r, int64_t b_lo, int64_t b_hi, Visit visit) {
    if (r < 0) return;
    b_lo = std::max<int64_t>(b_lo, 0);
    b_hi = std::min(b_hi, r);
    if (b_lo > b_hi) return;
    const int64_t r2 = r * r;
    auto last = [r2](int64_t b) -> int64_t {
        const int64_t m = r2 - b * b - 2 * b;
        return m < 0 ? -1 : isqrt(m);
    };
    int64_t previous_last = b_lo > 0 ? last(b_lo - 1) : 0;
    for (int64_t b = b_lo; b <= b_hi; ++b) {
        const int64_t current_last = last(b);
        const int64_t first = b == 0 ? r : std::max(current_last, previous_last - 1);
        if (first < b) break;
        for (int64_t a = first; a >= std::max(current_last, b); --a) visit(a, b);
        previous_last = current_last;
    }
}

// Calls plot(dx, dy) for the eight mirrored points (a, b), (b, a), (-b, a), (-a, b), (-a, -b),
// (-b, -a), (b, -a), (a, -b) of every visit of the walk, skipping the visits whose points all
// fall outside the window (one mirrored pair per b-range, each range at most a window wide).
template <class Plot>
void walk_circle(int64_t cx, int64_t cy, int64_t r, const Window& w, Plot plot) {
    walk_rows(r, w.top - cy, w.bottom - cy, [&](int64_t a, int64_t b) {
        plot(a, b);
        plot(-a, b);
    });
    walk_rows(r, cy - w.bottom, cy - w.top, [&](int64_t a, int64_t b) {
        plot(-a, -b);
        plot(a, -b);
    });
    walk_rows(r, w.left - cx, w.right - cx, [&](int64_t a, int64_t b) {
        plot(b, a);
        plot(b, -a);
    });
    walk_rows(r, cx - w.right, cx - w.left, [&](int64_t a, int64_t b) {
        plot(-b, a);
        plot(-b, -a);
    });
}

// Of the eight mirrored points, a quadrant keeps exactly its own two: (a, b) and (b, a) for
// quadrant 0, and their reflections for the others.
bool in_quadrant(int quadrant, int64_t dx, int64_t dy) {
    switch (quadrant) {
        case 0: return dx >= 0 && dy >= 0;
        case 1: return dx >= 0 && dy <= 0;
        case 2: return dx <= 0 && dy <= 0;
        case 3: return dx <= 0 && dy >= 0;
        default: return false;
    }
}

// Largest s with s * s <= n, for 0 <= n < 2^70.
int64_t isqrt_wide(wide n) {
    int64_t s = int64_t(std::sqrt(static_cast<long double>(n)));
    while (s > 0 && wide(s) * s > n) --s;
    while (wide(s + 1) * (s + 1) <= n) ++s;
    return s;
}

// One region of the outline ellipse walk, in the terms of the first region: s grows by one per
// visit from 0, o starts at the radius o0 and drops by at most one per visit, p = A and q = B
// (the second region swaps the axes and the squares).
//
// The decision value is a function of the position, sigma(s, o) = 2q (s + 1)^2 + p (o - 1)^2
// + p o^2 - 2pq, and o drops after s exactly when o > t(s), t(s) being the largest o with
// sigma(s, o) < 0. While t drops by at most one from one s to the next, o keeps following it:
// o at s = U is min(o now, t(U - 1)). t drops by at most one while the real edge
// sqrt(N(s) / 4p) drops by less than one per step, and since that edge is concave its drops
// only grow with s, so one check at the far end of a jump covers the whole jump.
class EllipseRegion {
public:
    EllipseRegion(wide p, wide q, int64_t o0)
        : s(0), o(o0), p(p), q(q), o0(o0), sigma(2 * q + p * (1 - 2 * wide(o0))) {}

    bool running() const { return q * s <= p * o; }

    void step() {
        if (sigma >= 0) {
            sigma += 4 * p * (1 - wide(o));
            --o;
        }
        sigma += q * (4 * wide(s) + 6);
        ++s;
    }

    // Brings s to `target`; false when the walk ends before.
    bool advance_to(int64_t target) {
        if (target - s > 64) jump_towards(target);
        while (s < target) {
            if (!running()) return false;
            step();
        }
        return true;
    }

    int64_t s, o;

private:
    wide edge_numerator(int64_t at) const {
        return 4 * p * q - 4 * q * wide(at + 1) * (at + 1) - p;
    }

    // t(at), or 0 when not even o = 1 has a negative decision value.
    int64_t threshold(int64_t at) const {
        const wide n = edge_numerator(at);
        if (n <= p) return 0;
        int64_t w = isqrt_wide((n - 1) / p);  // largest odd w = 2o - 1 with p w^2 < n
        if (w % 2 == 0) --w;
        return (w + 1) / 2;
    }

    long double edge(int64_t at) const {
        return std::sqrt(static_cast<long double>(edge_numerator(at)) /
                         (4 * static_cast<long double>(p)));
    }

    // Whether o can follow t from here up to s = target.
    bool can_follow(int64_t target) const {
        if (threshold(target - 1) < 1) return false;
        if (target - 1 <= s) return true;
        return edge(target - 2) - edge(target - 1) <= 1 - 1e-6L;
    }

    void jump_towards(int64_t target) {
        if (p <= 0 || q <= 0 || o0 <= 0 || o < 1 || o > threshold(s) + 1) return;
        if (!can_follow(s + 1)) return;
        int64_t reachable = s + 1, beyond = target + 1;
        while (beyond - reachable > 1) {
            const int64_t middle = reachable + (beyond - reachable) / 2;
            if (can_follow(middle))
                reachable = middle;
            else
                beyond = middle;
        }
        o = std::min(o, threshold(reachable - 1));
        s = reachable;
        sigma = 2 * q * wide(s + 1) * (s + 1) + p * wide(o - 1) * (o - 1) + p * wide(o) * o -
                2 * p * q;
    }

    wide p, q;
    int64_t o0;
    wide sigma;
};

// Walks a region and calls plot(s, o) for its visits with s in any of the ranges (inclusive,
// ascending by start), jumping over the rest.
template <class Plot>
void walk_region(EllipseRegion walk, std::vector<std::pair<int64_t, int64_t>> ranges, Plot plot) {
    std::sort(ranges.begin(), ranges.end());
    for (auto [lo, hi] : ranges) {
        lo = std::max(lo, walk.s);
        if (lo > hi) continue;
        if (!walk.advance_to(lo)) return;
        while (walk.s <= hi && walk.running()) {
            plot(walk.s, walk.o);
            walk.step();
        }
        if (!walk.running()) return;
    }
}

int normalise_degrees(int angle) {
    const int rest = angle % 360;
    return rest < 0 ? rest + 360 : rest;
}

}  // namespace

void LowLevelRenderer::draw_circle(int cx, int cy, int radius, bool color) {
    const Window w{visible_left(), visible_top(), visible_right(), visible_bottom()};
    walk_circle(cx, cy, radius, w, [&](int64_t dx, int64_t dy) {
        set_pixel_wide(cx + dx, cy + dy, color);
    });
}

void LowLevelRenderer::draw_filled_circle(int cx, int cy, int radius, bool color) {
    if (radius < 0) return;
    const int64_t r = radius;
    const int64_t first = std::max<int64_t>(-r, int64_t(visible_top()) - cy);
    const int64_t last = std::min<int64_t>(r, int64_t(visible_bottom()) - cy);
    for (int64_t dy = first; dy <= last; ++dy) {
        // The columns with dx^2 + dy^2 <= r^2.
        const int64_t half = isqrt(r * r - dy * dy);
        fill_span(cx - half, cx + half, cy + dy, color);
    }
}

void LowLevelRenderer::draw_corner_arc_wide(int64_t cx, int64_t cy, int radius, int quadrant,
                                            bool color) {
    if (quadrant < 0 || quadrant > 3) return;
    const Window w{visible_left(), visible_top(), visible_right(), visible_bottom()};
    walk_circle(cx, cy, radius, w, [&](int64_t dx, int64_t dy) {
        if (in_quadrant(quadrant, dx, dy)) set_pixel_wide(cx + dx, cy + dy, color);
    });
}

void LowLevelRenderer::draw_corner_arc(int cx, int cy, int radius, int quadrant, bool color) {
    draw_corner_arc_wide(cx, cy, radius, quadrant, color);
}

void LowLevelRenderer::draw_arc(int cx, int cy, int radius, int start_angle, int end_angle,
                                bool color) {
    const int start_degrees = normalise_degrees(start_angle);
    const int end_degrees = normalise_degrees(end_angle);
    const double start = start_degrees * kPi / 180.0;
    const double end = end_degrees * kPi / 180.0;
    const bool wraps = end_degrees < start_degrees;
    const Window w{visible_left(), visible_top(), visible_right(), visible_bottom()};
    walk_circle(cx, cy, radius, w, [&](int64_t dx, int64_t dy) {
        const int64_t x = cx + dx, y = cy + dy;
        if (x < w.left || x > w.right || y < w.top || y > w.bottom) return;
        double angle = std::atan2(double(dy), double(dx));
        if (angle < 0) angle += 2 * kPi;
        const bool inside = wraps ? (angle >= start || angle <= end)
                                  : (angle >= start && angle <= end);
        if (inside) set_pixel_wide(x, y, color);
    });
}

void LowLevelRenderer::draw_rounded_rectangle(int x, int y, int width, int height, int radius,
                                              bool color, bool filled) {
    const int64_t r = std::max(0, std::min(radius, std::min(width, height) / 2));
    const int64_t left = x, top = y, w = width, h = height;
    const int64_t right = left + w - 1, bottom = top + h - 1;
    if (filled) {
        if (h - 2 * r > 0)
            fill_block(std::min(left, right), top + r, std::max(left, right), bottom - r, color);
        // Corner rows: half-widths from the square root, taken in double and truncated.
        auto corner_row = [&](int64_t row, int64_t offset) {
            const int64_t inset = r - int64_t(std::sqrt(double(r * r - offset * offset)));
            const int64_t a = left + inset, b = left + w - inset - 1;
            fill_span(std::min(a, b), std::max(a, b), row, color);
        };
        const int64_t vis_top = visible_top(), vis_bottom = visible_bottom();
        for (int64_t i = std::max<int64_t>(0, vis_top - top),
                     end = std::min(r - 1, vis_bottom - top);
             i <= end; ++i)
            corner_row(top + i, r - i);
        const int64_t lower = top + h - r;
        for (int64_t i = std::max<int64_t>(0, vis_top - lower),
                     end = std::min(r - 1, vis_bottom - lower);
             i <= end; ++i)
            corner_row(lower + i, i + 1);
        return;
    }
    if (2 * r < w) {
        fill_span(left + r, right - r, top, color);
        fill_span(left + r, right - r, bottom, color);
    }
    if (2 * r < h) {
        fill_block(left, top + r, left, bottom - r, color);
        fill_block(right, top + r, right, bottom - r, color);
    }
    if (r > 0) {
        draw_corner_arc_wide(left + r, top + r, int(r), 2, color);
        draw_corner_arc_wide(right - r, top + r, int(r), 1, color);
        draw_corner_arc_wide(left + r, bottom - r, int(r), 3, color);
        draw_corner_arc_wide(right - r, bottom - r, int(r), 0, color);
    }
}

void LowLevelRenderer::draw_ellipse(int cx, int cy, int rx, int ry, bool color) {
    // Products taken wide: 32-bit squares would overflow beyond radius 46340, and the decision
    // values beyond 64 bits for radii past about a million.
    const wide a = wide(rx) * rx, b = wide(ry) * ry;
    const int64_t left = visible_left(), right = visible_right();
    const int64_t top = visible_top(), bottom = visible_bottom();
    auto visit = [&](int64_t u, int64_t v) {
        set_pixel_wide(cx + u, cy + v, color);
        set_pixel_wide(cx - u, cy + v, color);
        set_pixel_wide(cx + u, cy - v, color);
        set_pixel_wide(cx - u, cy - v, color);
    };
    if (a == 0 && b == 0) {
        // The walk below would never end for a point-sized ellipse.
        visit(0, 0);
        return;
    }
    const int64_t reach_x = std::llabs(int64_t(rx)), reach_y = std::llabs(int64_t(ry));
    if (int64_t(cx) + reach_x < left || int64_t(cx) - reach_x > right ||
        int64_t(cy) + reach_y < top || int64_t(cy) - reach_y > bottom)
        return;

    // First region: one visit per column offset u, so only the visible columns are walked.
    walk_region(EllipseRegion(a, b, ry),
                {{int64_t(left) - cx, int64_t(right) - cx}, {int64_t(cx) - right, int64_t(cx) - left}},
                [&](int64_t u, int64_t v) { visit(u, v); });
    // Second region: one visit per row offset v.
    walk_region(EllipseRegion(b, a, rx),
                {{int64_t(top) - cy, int64_t(bottom) - cy}, {int64_t(cy) - bottom, int64_t(cy) - top}},
                [&](int64_t v, int64_t u) { visit(u, v); });
}

void LowLevelRenderer::draw_filled_ellipse(int cx, int cy, int rx, int ry, bool color) {
    fill_span(std::min<int64_t>(int64_t(cx) - rx, int64_t(cx) + rx),
              std::max<int64_t>(int64_t(cx) - rx, int64_t(cx) + rx), cy, color);
    if (ry <= 0) return;
    const wide hh = wide(ry) * ry, ww = wide(rx) * rx;
    const int64_t top = visible_top(), bottom = visible_bottom();
    auto draw_rows = [&](int64_t y, int64_t half) {
        const int64_t a = int64_t(cx) - half, b = int64_t(cx) + half;
        fill_span(std::min(a, b), std::max(a, b), int64_t(cy) - y, color);
        fill_span(std::min(a, b), std::max(a, b), int64_t(cy) + y, color);
    };
    // The row-to-row search settles on the widest x with x^2 hh + y^2 ww <= hh ww as soon as
    // it has once been pulled back to it: from there its prediction from the last two rows
    // never falls short on the concave edge. A negative rx starts it at x0 = rx instead, and
    // until that first pull-back it only grows, to rx + y (y + 1) / 2 at row y.
    auto widest = [&](int64_t y) {
        const wide room = ww * (hh - wide(y) * y) / hh;
        return isqrt(int64_t(room));
    };
    int64_t settled = 1;  // first row on the edge
    if (rx < 0) {
        auto grown = [&](int64_t y) { return int64_t(rx) + y * (y + 1) / 2; };
        // Rows before the growth turns positive cannot be pulled back.
        settled = std::max<int64_t>(1, int64_t(std::sqrt(2.0 * -double(rx))) - 2);
        while (settled <= ry && grown(settled) <= 0) ++settled;
        while (settled <= ry && grown(settled) <= widest(settled)) ++settled;
    }
    auto half_width = [&](int64_t y) {
        return y >= settled ? widest(y) : int64_t(rx) + y * (y + 1) / 2;
    };
    const int64_t below_lo = std::max<int64_t>(1, top - cy);
    const int64_t below_hi = std::min<int64_t>(ry, bottom - cy);
    for (int64_t y = below_lo; y <= below_hi; ++y) draw_rows(y, half_width(y));
    const int64_t above_lo = std::max<int64_t>(1, cy - bottom);
    const int64_t above_hi = std::min<int64_t>(ry, cy - top);
    for (int64_t y = above_lo; y <= above_hi; ++y) draw_rows(y, half_width(y));
}
