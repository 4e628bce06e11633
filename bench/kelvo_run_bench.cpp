// Headless frames per second through kelvo_run's Run: the menu, every shipped script game
// played with a touch and a key now and then, and the cost the GIF writer adds per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "kelvo_run/gif_writer.h"
#include "kelvo_run/run.h"
#include "kelvo_run/stdout_silencer.h"

namespace {

// Frames with input: a touch somewhere different every 20 frames and a key every 45, so that
// games keep playing rather than wait at a start screen.
std::vector<WindowEvent> input_of(int64_t frame) {
    if (frame % 20 == 0)
        return {WindowEvent::mouse_pressed(int(frame * 37 % 400), int(100 + frame * 11 % 190))};
    if (frame % 45 == 0)
        return {WindowEvent::key_pressed(frame % 90 ? WindowEvent::KEY_SPACE
                                                    : WindowEvent::KEY_ENTER)};
    return {};
}

void run_frames(benchmark::State& state, RunOptions options, bool with_input) {
    options.frames = RunOptions::MAX_FRAMES;
    std::ostringstream out, err;
    StdoutSilencer silence;
    Run run(options, out, err);
    if (run.begin() != 0) {
        state.SkipWithError(err.str().c_str());
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        run.run_frame(with_input ? input_of(frame) : std::vector<WindowEvent>{});
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HeadlessMenu(benchmark::State& state) {
    run_frames(state, RunOptions{}, false);
}
BENCHMARK(BM_HeadlessMenu);

void BM_HeadlessMenuWithGif(benchmark::State& state) {
    RunOptions options;
    options.gif_path = "/tmp/kelvo_run_bench_menu.gif";
    run_frames(state, options, false);
    remove(options.gif_path.c_str());
}
BENCHMARK(BM_HeadlessMenuWithGif);

void BM_HeadlessGame(benchmark::State& state, const char* game) {
    RunOptions options;
    options.game = game;
    if (std::string(game).find(".lua") != std::string::npos)
        options.game = std::string(KELVO_SOURCE_DIR) + "/games/lua_examples/" + game;
    run_frames(state, options, true);
}
BENCHMARK_CAPTURE(BM_HeadlessGame, bricks, "bricks.lua");
BENCHMARK_CAPTURE(BM_HeadlessGame, quickdraw, "quickdraw.lua");
BENCHMARK_CAPTURE(BM_HeadlessGame, sketch, "sketch.lua");
BENCHMARK_CAPTURE(BM_HeadlessGame, snake, "snake.lua");
BENCHMARK_CAPTURE(BM_HeadlessGame, tycora, "Tycora");

// One frame that equals the frame before: what the GIF writer adds to an idle screen.
void BM_GifUnchangedFrame(benchmark::State& state) {
    std::vector<uint8_t> framebuffer(Device::FRAMEBUFFER_BYTES, 0x5A);
    GifWriter writer;
    std::string error;
    if (!writer.open("/tmp/kelvo_run_bench_still.gif", Device::WIDTH, Device::HEIGHT, 2, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    writer.add_frame(framebuffer.data());
    for (auto _ : state) writer.add_frame(framebuffer.data());
    writer.close(error);
    remove("/tmp/kelvo_run_bench_still.gif");
}
BENCHMARK(BM_GifUnchangedFrame);

}  // namespace
