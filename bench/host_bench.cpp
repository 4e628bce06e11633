// Host-side costs per frame, against copying the 480 000-byte window image as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "host/device.h"
#include "host/framebuffer_rgba.h"

namespace {

// Times the steps that take a frame from drawing calls to an RGBA image, next to a plain memcpy of
// the same output size. The menu frame clears the buffer, draws the launcher and converts the
// result; the menu drawing benchmark stops before the conversion, so the gap between the two is
// the conversion's share. Two more fill the screen, once with a single rectangle call and once
// pixel by pixel. Buffers and devices are built before the timed loops.
constexpr int W = Device::WIDTH;
constexpr int H = Device::HEIGHT;
// The cast comes first so that the whole product is computed as size_t: 400 * 300 * 4 = 480000.
constexpr size_t RGBA_BYTES = size_t(W) * H * 4;

std::vector<uint8_t> random_framebuffer() {
    std::vector<uint8_t> framebuffer(Device::FRAMEBUFFER_BYTES);
    // A fixed seed gives the same bytes on each run, so timings of the conversion stay comparable
    // between runs.
    std::mt19937 random(7);
    for (uint8_t& byte : framebuffer) byte = uint8_t(random());
    return framebuffer;
}

void BM_RgbaMemcpyFloor(benchmark::State& state) {
    std::vector<uint8_t> source(RGBA_BYTES, 0x5A), target(RGBA_BYTES);
    for (auto _ : state) {
        memcpy(target.data(), source.data(), RGBA_BYTES);
        // Together with ClobberMemory this makes the compiler treat the copy as used; otherwise it
        // could drop the repeated, identical copies.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RGBA_BYTES));
}
BENCHMARK(BM_RgbaMemcpyFloor);

void BM_FramebufferToRgba(benchmark::State& state) {
    const std::vector<uint8_t> framebuffer = random_framebuffer();
    std::vector<uint8_t> rgba(RGBA_BYTES);
    for (auto _ : state) {
        framebuffer_to_rgba(framebuffer.data(), W, H, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    // Counts the RGBA bytes written, not the smaller input, so that the rate compares directly
    // with BM_RgbaMemcpyFloor.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RGBA_BYTES));
}
BENCHMARK(BM_FramebufferToRgba);

// What the program does for one idle menu frame before presenting it.
void BM_MenuFrame(benchmark::State& state) {
    auto device = std::make_unique<Device>();
    register_builtin_games(device->launcher);
    std::vector<uint8_t> rgba(RGBA_BYTES);
    for (auto _ : state) {
        device->renderer.clear_buffer();
        device->launcher.draw();
        framebuffer_to_rgba(device->framebuffer, W, H, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MenuFrame);

// The drawing part of the menu frame alone.
void BM_MenuDraw(benchmark::State& state) {
    auto device = std::make_unique<Device>();
    register_builtin_games(device->launcher);
    for (auto _ : state) {
        device->renderer.clear_buffer();
        device->launcher.draw();
        benchmark::DoNotOptimize(device->framebuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MenuDraw);

void BM_FilledRectangleFullScreen(benchmark::State& state) {
    auto device_owner = std::make_unique<Device>();
    Device& device = *device_owner;
    bool color = true;
    for (auto _ : state) {
        device.renderer.draw_filled_rectangle(0, 0, W, H, color, 1);
        // Flipping the colour makes each pass change the pixels that the pass before it left.
        color = !color;
        benchmark::DoNotOptimize(device.framebuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FilledRectangleFullScreen);

// The same pixels one checked set_pixel at a time.
void BM_SetPixelLoopFullScreen(benchmark::State& state) {
    auto device_owner = std::make_unique<Device>();
    Device& device = *device_owner;
    bool color = true;
    for (auto _ : state) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) device.renderer.set_pixel(x, y, color);
        color = !color;
        benchmark::DoNotOptimize(device.framebuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetPixelLoopFullScreen);

}  // namespace
