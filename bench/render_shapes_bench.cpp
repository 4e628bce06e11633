// Worst-case arguments a script can pass to the shapes: everything far beyond the screen but
// crossing it, so that only the visible part should cost anything.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/low_level_render.h"

namespace {

// Times single LowLevelRenderer calls on a 400 x 300 one-bit buffer, mostly with coordinates and
// radii near the limits of int. Each benchmark owns a Screen and repeats one identical call
// without clearing, so later iterations draw over the same pixels. Where a benchmark takes an
// argument, it selects the fill, the thickness, the radius or the kind of shape. The screen
// diagonal and the full-screen disc have ordinary sizes, for comparison with the huge ones.
struct Screen {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(15000, 0);
    // Must be declared after bytes: members are initialised in order, and data() needs the
    // finished vector.
    LowLevelRenderer renderer{bytes.data(), 400, 300};
};

void BM_CircleRadius2e9(benchmark::State& state) {
    Screen s;
    // Centre below the screen so that the rim crosses it.
    for (auto _ : state) {
        // The top of the rim is at y = 2000000100 - 2000000000 = 100. The bottom would be at
        // 4000000100, more than a 32-bit int holds.
        s.renderer.draw_circle(200, 2000000100, 2000000000, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CircleRadius2e9);

void BM_DiscRadius2e9(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.renderer.draw_filled_circle(200, 150, 2000000000, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DiscRadius2e9);

void BM_ArcRadius2e9(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.renderer.draw_arc(200, 2000000100, 2000000000, 180, 360, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArcRadius2e9);

void BM_HugeFilledRectangle(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        // The right and bottom edges land at -1000000000 + 2147483647 = 1147483647, which still
        // fits an int.
        s.renderer.draw_filled_rectangle(-1000000000, -1000000000, INT_MAX, INT_MAX, true, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HugeFilledRectangle);

void BM_HugeRoundedRectangle(benchmark::State& state) {
    Screen s;
    const bool filled = state.range(0) != 0;
    for (auto _ : state) {
        // The edges end at x = 1000000200 and y = 1000000150, so the straight sides are just 200
        // and 150 long. The outline passes about a billion pixels from the screen, which lies
        // inside the shape.
        s.renderer.draw_rounded_rectangle(-1000000000, -1000000000, 2000000200, 2000000150,
                                          1000000000, true, filled);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HugeRoundedRectangle)->Arg(0)->Arg(1);

void BM_FarAwayLine(benchmark::State& state) {
    Screen s;
    const int thickness = int(state.range(0));
    for (auto _ : state) {
        // Enters the screen at (0, 150) and leaves it near (200, 300). The ends are 4000000000
        // apart in x, beyond a 32-bit int.
        s.renderer.draw_line(-2000000000, -1500000000, 2000000000, 1500000300, true, thickness);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FarAwayLine)->Arg(1)->Arg(5)->Arg(INT_MAX);

void BM_ScreenDiagonal(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.renderer.draw_line(0, 0, 399, 299, true, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenDiagonal);

void BM_HugeTriangle(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.renderer.draw_filled_triangle(-2000000000, -2000000000, 2000000000, -1900000000, 7,
                                        2000000000, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HugeTriangle);

void BM_HugeTriangleOutline(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        // The screen lies wholly inside this triangle, so no edge crosses it.
        s.renderer.draw_triangle(-2000000000, -2000000000, 2000000000, -1900000000, 7,
                                 2000000000, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HugeTriangleOutline);

void BM_CentredEllipseRadius2e9(benchmark::State& state) {
    Screen s;
    const bool filled = state.range(0) != 0;
    for (auto _ : state) {
        // Centred on the screen: filled, it covers every pixel; as an outline it touches none.
        if (filled)
            s.renderer.draw_filled_ellipse(200, 150, 2000000000, 1000000000, true);
        else
            s.renderer.draw_ellipse(200, 150, 2000000000, 1000000000, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CentredEllipseRadius2e9)->Arg(0)->Arg(1);

// An off-centre ellipse whose rim crosses the screen, far from where the walk starts.
void BM_OffCentreEllipseOutline(benchmark::State& state) {
    Screen s;
    const int radius = int(state.range(0));
    for (auto _ : state) {
        // The rightmost point of the rim is at (200, 150) for each radius, since the centre moves
        // left by as much as the radius grows.
        s.renderer.draw_ellipse(200 - radius, 150, radius, radius, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OffCentreEllipseOutline)->Arg(100000)->Arg(10000000)->Arg(2000000000);

// Radius 2e9 with the rim crossing the screen at 45 degrees, where both walks of the ellipse
// end and the circle walk is steepest.
void BM_DiagonalRimRadius2e9(benchmark::State& state) {
    Screen s;
    const bool ellipse = state.range(0) != 0;
    // Moving the centre by this much on both axes puts the rim's 45-degree point at (200, 150).
    const int offset = 1414213562;  // 2e9 / sqrt(2)
    for (auto _ : state) {
        if (ellipse)
            s.renderer.draw_ellipse(200 - offset, 150 - offset, 2000000000, 2000000000, true);
        else
            s.renderer.draw_circle(200 - offset, 150 - offset, 2000000000, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DiagonalRimRadius2e9)->Arg(0)->Arg(1);

void BM_FullScreenDisc(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        // The corners are exactly 250 from the centre (200, 150, 250 is a right triangle), so this
        // disc reaches all of them.
        s.renderer.draw_filled_circle(200, 150, 250, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullScreenDisc);

}  // namespace
