#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "graphics/low_level_render.h"

namespace {

// Edge positions past the int range are off-screen anyway; clamping keeps their spans intact
// on screen and their conversion defined.
int64_t truncate_edge(float e) {
    constexpr float limit = 1099511627776.0f;  // 2^40
    if (std::isnan(e)) return 0;
    if (e >= limit) return int64_t(limit);
    if (e <= -limit) return -int64_t(limit);
    return int64_t(e);
}

// The value of e after `steps` single-precision additions e = e + s, without doing them all.
// While e and the sums stay well inside one binade, every sum rounds on the same uniform grid,
// so after one settling step (which fixes the parity that ties round to) each addition moves e
// by the same grid multiple; such stretches are jumped over in one go.
float advance_edge(float e, float s, int64_t steps) {
    while (steps > 0) {
        if (steps < 4) {
            e = e + s;
            --steps;
            continue;
        }
        const float e1 = e + s;
        const float e2 = e1 + s;
        const float e3 = e2 + s;
        steps -= 3;
        e = e3;
        if (std::isnan(e3) || e3 == e2) return e3;  // fixed point from here on
        int exponent = 0;
        std::frexp(e3, &exponent);
        const double base = std::ldexp(1.0, exponent - 1);  // binade [base, 2 base)
        const double ulp = std::ldexp(1.0, exponent - 24);
        const double lo = base + 2 * ulp, hi = 2 * base - 2 * ulp;
        if (base < 0x1p-100) continue;
        auto in_zone = [&](float v) {
            const double m = std::fabs(double(v));
            return m >= lo && m <= hi && std::signbit(v) == std::signbit(e3);
        };
        if (!in_zone(e1) || !in_zone(e2) || !in_zone(e3)) continue;
        const double step = double(e3) - double(e2);
        const double magnitude = std::fabs(double(e3));
        const bool growing = (step > 0) == (e3 > 0);
        const double room = growing ? hi - magnitude : magnitude - lo;
        const int64_t jump = std::min<int64_t>(steps, int64_t(std::floor(room / std::fabs(step))));
        e = float(double(e3) + double(jump) * step);
        steps -= jump;
    }
    return e;
}

}  // namespace

void LowLevelRenderer::draw_triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color) {
    draw_line(x1, y1, x2, y2, color, 1);
    draw_line(x2, y2, x3, y3, color, 1);
    draw_line(x3, y3, x1, y1, color, 1);
}

void LowLevelRenderer::draw_filled_triangle(int x1, int y1, int x2, int y2, int x3, int y3,
                                            bool color) {
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y3 < y1) {
        std::swap(x1, x3);
        std::swap(y1, y3);
    }
    if (y3 < y2) {
        std::swap(x2, x3);
        std::swap(y2, y3);
    }
    if (y2 == y3) {
        fill_bottom_flat_triangle(x1, y1, x2, y2, x3, y3, color);
    } else if (y1 == y2) {
        fill_top_flat_triangle(x1, y1, x2, y2, x3, y3, color);
    } else {
        // Lies between x1 and x3, so it fits an int; the product can need 65 bits.
        const __int128 product = __int128(int64_t(y2) - y1) * (int64_t(x3) - x1);
        const int x4 = int(x1 + int64_t(product / (int64_t(y3) - y1)));
        fill_bottom_flat_triangle(x1, y1, x2, y2, x4, y2, color);
        fill_top_flat_triangle(x2, y2, x4, y2, x3, y3, color);
    }
}

void LowLevelRenderer::fill_bottom_flat_triangle(int x1, int y1, int x2, int y2, int x3, int y3,
                                                 bool color) {
    const int64_t first = std::max<int64_t>(y1, visible_top());
    const int64_t last = std::min<int64_t>(y2, visible_bottom());
    if (first > last) return;
    float e1 = float(x1), e2 = float(x1);
    float s1 = 0, s2 = 0;
    if (y2 != y1) {
        // Rows after the first use the slopes; a single row never divides.
        s1 = float(int64_t(x2) - x1) / float(int64_t(y2) - y1);
        s2 = float(int64_t(x3) - x1) / float(int64_t(y3) - y1);
        e1 = advance_edge(e1, s1, first - y1);
        e2 = advance_edge(e2, s2, first - y1);
    }
    for (int64_t y = first; y <= last; ++y) {
        const int64_t a = truncate_edge(e1), b = truncate_edge(e2);
        fill_span(std::min(a, b), std::max(a, b), y, color);
        e1 += s1;
        e2 += s2;
    }
}

void LowLevelRenderer::fill_top_flat_triangle(int x1, int y1, int x2, int y2, int x3, int y3,
                                              bool color) {
    // Rows y3 down to y1 + 1; the row y1 itself stays empty.
    const int64_t first = std::min<int64_t>(y3, visible_bottom());
    const int64_t last = std::max<int64_t>(int64_t(y1) + 1, visible_top());
    if (first < last) return;
    const float s1 = float(int64_t(x3) - x1) / float(int64_t(y3) - y1);
    const float s2 = float(int64_t(x3) - x2) / float(int64_t(y3) - y2);
    // Subtracting s is adding -s, exactly.
    float e1 = advance_edge(float(x3), -s1, y3 - first);
    float e2 = advance_edge(float(x3), -s2, y3 - first);
    for (int64_t y = first; y >= last; --y) {
        const int64_t a = truncate_edge(e1), b = truncate_edge(e2);
        fill_span(std::min(a, b), std::max(a, b), y, color);
        e1 -= s1;
        e2 -= s2;
    }
}

void LowLevelRenderer::draw_polygon(const std::vector<std::pair<int, int>>& points, bool color) {
    const size_t n = points.size();
    if (n <= 2) return;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % n];
        draw_line(a.first, a.second, b.first, b.second, color, 1);
    }
}

void LowLevelRenderer::draw_filled_polygon(const std::vector<std::pair<int, int>>& points,
                                           bool color) {
    const size_t n = points.size();
    if (n <= 2) return;
    const auto& p0 = points[0];
    for (size_t i = 1; i + 1 < n; ++i)
        draw_filled_triangle(p0.first, p0.second, points[i].first, points[i].second,
                             points[i + 1].first, points[i + 1].second, color);
}
