/*
 * Draws lines, shapes, bitmaps and text on a target by plain loops that set single pixels.
 * Outlines of rectangles, triangles and polygons are built from line(), while circles, arcs and
 * rounded corners share midpoint_walk(). Filled ellipses, filled triangles and rounded caps are
 * made of horizontal runs through row_line(), which the rows_through_renderer flag can hand to the
 * target's own draw_line(). Text and bitmaps take their colour from the target's current text
 * colour, and text also takes its current font, so both must be set beforehand. Rounding and the
 * order of steps decide which pixels are lit.
 */
#include "graphics/literal_renderer.h"

#include <cmath>
#include <cstdlib>

// Bresenham's walk, including both ends. The order of the ends matters: from (0,0) to (2,1) the
// middle pixel is (1,1), but from (2,1) to (0,0) it is (1,0).
void LiteralRenderer::line(int x0, int y0, int x1, int y1, bool color, int thickness) {
    const int dx = std::abs(x1 - x0);
    const int sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0);
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Integer halving makes thickness 0 and 1 a single pixel, and 2 and 3 a plus sign three pixels
    // across, which also reaches one pixel past the ends of the line.
    const int h = thickness / 2;
    int x = x0, y = y0;
    for (;;) {
        for (int i = -h; i <= h; ++i) target.set_pixel(x + i, y, color);
        for (int i = -h; i <= h; ++i) target.set_pixel(x, y + i, color);
        // Keeps the centre pixel even when h is negative and neither loop above runs.
        target.set_pixel(x, y, color);
        if (x == x1 && y == y1) break;
        // Both tests below use this value from before the step; recomputing it between them would
        // change the diagonal moves.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The far edges are inclusive, hence the - 1. Thickness spreads to both sides of an edge, so 2
// adds one pixel outside the rectangle as well as one inside.
void LiteralRenderer::rectangle(int x, int y, int width, int height, bool color, int thickness) {
    const int x2 = x + width - 1, y2 = y + height - 1;
    line(x, y, x2, y, color, thickness);
    line(x, y2, x2, y2, color, thickness);
    line(x, y, x, y2, color, thickness);
    line(x2, y, x2, y2, color, thickness);
}

// One line per row, so a height of 0 or less paints nothing, and a thickness of 2 or 3 widens the
// area by one pixel on every side.
void LiteralRenderer::filled_rectangle(int x, int y, int width, int height, bool color,
                                       int thickness) {
    for (int i = 0; i < height; ++i) line(x, y + i, x + width - 1, y + i, color, thickness);
}

// Visits one eighth of a circle, from (radius, 0) up to the diagonal; callers mirror the points.
// Radius 3 visits (3,0) and (2,1). Radius 0 visits only the centre, and a negative radius nothing.
template <class Visit>
void LiteralRenderer::midpoint_walk(int radius, Visit visit) {
    int a = radius, b = 0, err = 0;
    while (b <= a) {
        visit(a, b);
        if (err <= 0) {
            b = b + 1;
            err = err + 2 * b + 1;
        }
        // Tests err as just updated above, so one pass can move both b and a. An else here would
        // change the curve.
        if (err > 0) {
            a = a - 1;
            err = err - (2 * a + 1);
        }
    }
}

void LiteralRenderer::circle(int cx, int cy, int radius, bool color) {
    midpoint_walk(radius, [&](int a, int b) {
        target.set_pixel(cx + a, cy + b, color);
        target.set_pixel(cx + b, cy + a, color);
        target.set_pixel(cx - b, cy + a, color);
        target.set_pixel(cx - a, cy + b, color);
        target.set_pixel(cx - a, cy - b, color);
        target.set_pixel(cx - b, cy - a, color);
        target.set_pixel(cx + b, cy - a, color);
        target.set_pixel(cx + a, cy - b, color);
    });
}

// Tests each offset against the radius, so the edge can differ from circle(): for radius 3 the
// offset (2,2) is filled, as 8 <= 9, though the outline never visits it.
void LiteralRenderer::filled_circle(int cx, int cy, int radius, bool color) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (int64_t(dx) * dx + int64_t(dy) * dy <= int64_t(radius) * radius)
                target.set_pixel(cx + dx, cy + dy, color);
}

// Quadrants, with y growing downwards: 0 is bottom right, 1 top right, 2 top left, 3 bottom left.
// Other numbers draw nothing.
void LiteralRenderer::corner_arc(int cx, int cy, int radius, int quadrant, bool color) {
    midpoint_walk(radius, [&](int a, int b) {
        switch (quadrant) {
            case 0:
                target.set_pixel(cx + a, cy + b, color);
                target.set_pixel(cx + b, cy + a, color);
                break;
            case 1:
                target.set_pixel(cx + a, cy - b, color);
                target.set_pixel(cx + b, cy - a, color);
                break;
            case 2:
                target.set_pixel(cx - a, cy - b, color);
                target.set_pixel(cx - b, cy - a, color);
                break;
            case 3:
                target.set_pixel(cx - a, cy + b, color);
                target.set_pixel(cx - b, cy + a, color);
                break;
            default:
                break;
        }
    });
}

// Angles are in degrees from the positive x axis and grow towards positive y, clockwise on a
// screen. Both are first brought into 0 to 359, so -90 becomes 270 and 360 becomes 0.
void LiteralRenderer::arc(int cx, int cy, int radius, int start_angle, int end_angle,
                          bool color) {
    start_angle %= 360;
    if (start_angle < 0) start_angle += 360;
    end_angle %= 360;
    if (end_angle < 0) end_angle += 360;
    const double pi = 3.14159265358979323846;
    const double start = start_angle * pi / 180.0;
    const double end = end_angle * pi / 180.0;
    midpoint_walk(radius, [&](int a, int b) {
        const int points[8][2] = {{a, b}, {b, a}, {-b, a}, {-a, b},
                                  {-a, -b}, {-b, -a}, {b, -a}, {a, -b}};
        for (const auto& p : points) {
            double angle = std::atan2(double(p[1]), double(p[0]));
            // atan2 answers from -pi to pi, while start and end lie from 0 up to 2 pi, so the
            // negative half is shifted before comparing.
            if (angle < 0) angle += 2 * pi;
            // An end below the start means the arc crosses angle 0: from 350 to 10 keeps the
            // angles from 350 up and those up to 10.
            const bool on = end_angle >= start_angle ? (start <= angle && angle <= end)
                                                     : (angle >= start || angle <= end);
            if (on) target.set_pixel(cx + p[0], cy + p[1], color);
        }
    });
}

void LiteralRenderer::rounded_rectangle(int x, int y, int width, int height, int radius,
                                        bool color, bool filled) {
    int r = radius;
    // The radius is held to half the shorter side, so opposite corners can't overlap.
    const int shorter = (width < height ? width : height) / 2;
    if (r > shorter) r = shorter;
    if (r < 0) r = 0;
    if (filled) {
        filled_rectangle(x, y + r, width, height - 2 * r, color, 1);
        // Each pass paints one row of the top cap and one of the bottom cap. For r = 3 the top
        // rows are inset by 3, 1, 1 and the bottom rows by 1, 1, 3, so the caps mirror each other.
        for (int i = 0; i < r; ++i) {
            const int64_t r2 = int64_t(r) * r;
            int d = r - int(std::sqrt(double(r2 - int64_t(r - i) * (r - i))));
            row_line(x + d, x + width - d - 1, y + i, color);
            d = r - int(std::sqrt(double(r2 - int64_t(i + 1) * (i + 1))));
            row_line(x + d, x + width - d - 1, y + height - r + i, color);
        }
        return;
    }
    // When the corners use up the whole side there is no straight part: width 6 with r = 3 would
    // ask for a line from x + 3 back to x + 2.
    if (2 * r < width) {
        line(x + r, y, x + width - r - 1, y, color, 1);
        line(x + r, y + height - 1, x + width - r - 1, y + height - 1, color, 1);
    }
    if (2 * r < height) {
        line(x, y + r, x, y + height - r - 1, color, 1);
        line(x + width - 1, y + r, x + width - 1, y + height - r - 1, color, 1);
    }
    if (r > 0) {
        corner_arc(x + r, y + r, r, 2, color);
        corner_arc(x + width - r - 1, y + r, r, 1, color);
        corner_arc(x + r, y + height - r - 1, r, 3, color);
        corner_arc(x + width - r - 1, y + height - r - 1, r, 0, color);
    }
}

// Walks one quarter in two parts, from the top while x is the faster axis and then from the side,
// so neither part leaves gaps. With rx = 4 and ry = 2 the first gives (0,2), (1,2), (2,2), (3,1)
// and the second (4,0).
void LiteralRenderer::ellipse(int cx, int cy, int rx, int ry, bool color) {
    const int64_t A = int64_t(rx) * rx, B = int64_t(ry) * ry;
    auto visit = [&](int64_t u, int64_t v) {
        target.set_pixel(int(cx + u), int(cy + v), color);
        target.set_pixel(int(cx - u), int(cy + v), color);
        target.set_pixel(int(cx + u), int(cy - v), color);
        target.set_pixel(int(cx - u), int(cy - v), color);
    };
    int64_t u = 0, v = ry;
    int64_t sigma = 2 * B + A * (1 - 2 * int64_t(ry));
    while (B * u <= A * v) {
        visit(u, v);
        if (sigma >= 0) {
            // Uses v from before its decrement, as the sum below uses u from before its increment;
            // swapping the steps would shift the curve.
            sigma += 4 * A * (1 - v);
            v = v - 1;
        }
        sigma += B * (4 * u + 6);
        u = u + 1;
    }
    u = rx;
    v = 0;
    sigma = 2 * A + B * (1 - 2 * int64_t(rx));
    while (A * v <= B * u) {
        visit(u, v);
        if (sigma >= 0) {
            sigma += 4 * B * (1 - u);
            u = u - 1;
        }
        sigma += A * (4 * v + 6);
        v = v + 1;
    }
}

void LiteralRenderer::filled_ellipse(int cx, int cy, int rx, int ry, bool color) {
    // 64-bit products: the same pixels wherever 32-bit ones fit, and no overflow where a
    // negative rx lets x1 grow far past the radius.
    const int64_t hh = int64_t(ry) * ry, ww = int64_t(rx) * rx, hhww = hh * ww;
    row_line(cx - rx, cx + rx, cy, color);
    int x0 = rx, slope = 0;
    for (int y = 1; y <= ry; ++y) {
        // Starts from the previous row's shrink less one, and the loop then narrows until the
        // point lies inside. With rx = 4 and ry = 2, row 1 starts at 5 and stops at 3; row 2
        // starts at 3 and stops at 0.
        int x1 = x0 - (slope - 1);
        while (x1 > 0 && int64_t(x1) * x1 * hh + int64_t(y) * y * ww > hhww) x1 = x1 - 1;
        slope = x0 - x1;
        x0 = x1;
        row_line(cx - x0, cx + x0, cy - y, color);
        row_line(cx - x0, cx + x0, cy + y, color);
    }
}

void LiteralRenderer::triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color) {
    line(x1, y1, x2, y2, color, 1);
    line(x2, y2, x3, y3, color, 1);
    line(x3, y3, x1, y1, color, 1);
}

// Sorts the corners by y, then splits a general triangle at the middle corner's row into a
// flat-bottomed and a flat-topped part. For (0,0), (2,4), (10,10) the long edge meets row 4 at x4
// = 4 * 10 / 10 = 4. The division can't be by zero, since the y values differ in that branch.
void LiteralRenderer::filled_triangle(int x1, int y1, int x2, int y2, int x3, int y3,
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
        fill_bottom_flat(x1, y1, x2, y2, x3, y3, color);
    } else if (y1 == y2) {
        fill_top_flat(x1, y1, x2, y2, x3, y3, color);
    } else {
        // The product is taken in 64 bits, as the renderer does.
        const int x4 = int(x1 + (int64_t(y2 - y1) * (int64_t(x3) - x1)) / (y3 - y1));
        fill_bottom_flat(x1, y1, x2, y2, x4, y2, color);
        fill_top_flat(x2, y2, x4, y2, x3, y3, color);
    }
}

// Runs down from the corner at y1, base row included. The edges are running float sums cut towards
// zero; computing each row afresh could round differently. A zero height gets slope 0 instead of a
// division. Left and right need no order, since a row may be drawn either way.
void LiteralRenderer::fill_bottom_flat(int x1, int y1, int x2, int y2, int x3, int y3,
                                       bool color) {
    const float s1 = y2 == y1 ? 0.0f : float(int64_t(x2) - x1) / float(y2 - y1);
    const float s2 = y3 == y1 ? 0.0f : float(int64_t(x3) - x1) / float(y3 - y1);
    float e1 = float(x1), e2 = float(x1);
    for (int y = y1; y <= y2; ++y) {
        row_line(int(e1), int(e2), y, color);
        e1 += s1;
        e2 += s2;
    }
}

void LiteralRenderer::fill_top_flat(int x1, int y1, int x2, int y2, int x3, int y3, bool color) {
    const float s1 = y3 == y1 ? 0.0f : float(int64_t(x3) - x1) / float(y3 - y1);
    const float s2 = y3 == y2 ? 0.0f : float(int64_t(x3) - x2) / float(y3 - y2);
    float e1 = float(x3), e2 = float(x3);
    // Works upwards from the point and leaves out row y1, which fill_bottom_flat() has already
    // painted when a triangle was split.
    for (int y = y3; y > y1; --y) {
        row_line(int(e1), int(e2), y, color);
        e1 -= s1;
        e2 -= s2;
    }
}

void LiteralRenderer::polygon(const std::vector<std::pair<int, int>>& points, bool color) {
    const size_t n = points.size();
    if (n <= 2) return;
    for (size_t i = 0; i < n; ++i)
        line(points[i].first, points[i].second, points[(i + 1) % n].first,
             points[(i + 1) % n].second, color, 1);
}

// Fans out from the first point: four points give triangles 0-1-2 and 0-2-3. This fills just the
// interior for convex shapes; with an inward corner the fan can paint outside the outline.
void LiteralRenderer::filled_polygon(const std::vector<std::pair<int, int>>& points, bool color) {
    const size_t n = points.size();
    if (n <= 2) return;
    for (size_t i = 1; i + 1 < n; ++i)
        filled_triangle(points[0].first, points[0].second, points[i].first, points[i].second,
                        points[i + 1].first, points[i + 1].second, color);
}

void LiteralRenderer::bitmap(const uint8_t* data, int x, int y, int width, int height,
                             bool invert) {
    // Rows are padded to whole bytes and read from the highest bit: a width of 10 takes 2 bytes,
    // and column 9 is bit 6 of the second. Clear bits leave the target as it was.
    const int stride = (width + 7) / 8;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            int bit = (data[i * stride + j / 8] >> (7 - j % 8)) & 1;
            if (invert) bit = !bit;
            if (bit) target.set_pixel(x + j, y + i, target.get_current_text_color());
        }
}

namespace {

int literal_glyph_width(const Font& font, const uint8_t* glyph) {
    for (int column = font.get_bytes_per_char() - 1; column >= 0; --column)
        if (glyph[column]) return column + 1;
    return 0;
}

}  // namespace

int LiteralRenderer::char_vcol(int x, int y, char c) {
    const Font* font = target.get_current_font();
    // Read as signed, bytes from 128 up become negative and fail the range test instead of
    // indexing past the table.
    const int code = static_cast<signed char>(c);
    if (!font || code < 32 || code > 127 || code - 32 >= font->get_num_chars()) return 0;
    const uint8_t* glyph = font->get_char_data(code - 32);
    if (!glyph) return 0;
    const int width = code == 32 ? 0 : literal_glyph_width(*font, glyph);
    // The k < 8 test below matters for a font taller than 8, as a column holds only eight rows.
    for (int j = 0; j < width; ++j)
        for (int k = 0; k < font->get_char_height(); ++k)
            if (k < 8 && (glyph[j] >> k) & 1)
                target.set_pixel(x + j, y + k, target.get_current_text_color());
    return width;
}

void LiteralRenderer::string(int x, int y, const char* text, int spacing) {
    if (!target.get_current_font()) return;
    int cx = x;
    for (const char* p = text; *p; ++p) cx = cx + char_vcol(cx, y, *p) + spacing;
}

// Grows each glyph bit into a scale by scale block and returns the scaled width. A scale below 1
// counts as 1.
int LiteralRenderer::char_scaled(int x, int y, char c, int scale) {
    const Font* font = target.get_current_font();
    const int code = static_cast<signed char>(c);
    if (!font || code <= 31) return 0;
    if (scale < 1) scale = 1;
    const uint8_t* glyph = font->get_char_data(code - 32);
    if (!glyph) return 0;
    const int width = literal_glyph_width(*font, glyph);
    for (int j = 0; j < width; ++j)
        for (int k = 0; k < font->get_char_height(); ++k)
            if (k < 8 && (glyph[j] >> k) & 1)
                for (int r = 0; r < scale; ++r)
                    for (int s = 0; s < scale; ++s)
                        target.set_pixel(x + scale * j + s, y + scale * k + r,
                                         target.get_current_text_color());
    return scale * width;
}

// Returns the x after the last character, its spacing included: "i!" from 0 in the 5x5 font at
// scale 2 and spacing 1 goes to 10 + 2 = 12, then 12 + 2 + 2 = 16.
int LiteralRenderer::string_scaled(int x, int y, const char* text, int scale, int spacing) {
    if (!target.get_current_font()) return 0;
    int cx = x;
    for (const char* p = text; *p; ++p) cx = cx + char_scaled(cx, y, *p, scale) + scale * spacing;
    return cx;
}

void LiteralRenderer::row_line(int x0, int x1, int y, bool color) {
    if (rows_through_renderer)
        target.draw_line(x0, y, x1, y, color, 1);
    else
        line(x0, y, x1, y, color, 1);
}
