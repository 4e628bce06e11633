// The playground's device, run in a Web Worker (device_worker_glue.js talks to the page): the
// edited script is the one game, started as kelvo_run starts a script it is given, frames are
// paced by the page's display refreshes, and a recording goes through kelvo_run's GIF writer.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/browser_input.h"
#include "host/device.h"
#include "host/frame_loop.h"
#include "host/frame_pacer.h"
#include "host/framebuffer_rgba.h"
#include "host/glibc_rand.h"
#include "kelvo_run/gif_writer.h"
#include "lua/lua_game.h"
#include "lua/lua_game_loader_emulator.h"

namespace {

// The page writes the edited text here before each run; the path is also the script's name in
// its error messages, as for `kelvo_run game.lua`.
const char* const SCRIPT_FOLDER = "/kelvo";
const char* const SCRIPT_PATH = "game.lua";
const char* const RECORDING_PATH = "/recording.gif";
// A recording stops by itself after 60 s of the device's time.
constexpr int64_t MAX_RECORDED_FRAMES = 60 * 60;

struct Session {
    Device device;
    FrameLoop loop{device.launcher, device.input, device.renderer};
    FramePacer pacer;
    std::vector<WindowEvent> events;
};

std::unique_ptr<Session> session;
std::unique_ptr<GifWriter> recording;
int64_t recorded_frames = 0;
uint64_t frames_run = 0;
uint8_t rgba[Device::WIDTH * Device::HEIGHT * 4] = {};

void show_script_error(const char* line) {
    EM_ASM({ Module.onScriptError(UTF8ToString($0)); }, line);
}

void run_one_frame() {
    session->loop.run_frame(session->events);
    session->events.clear();
    ++frames_run;
    if (recording && recorded_frames < MAX_RECORDED_FRAMES) {
        recording->add_frame(session->device.framebuffer);
        ++recorded_frames;
    }
}

void to_rgba() {
    framebuffer_to_rgba(session->device.framebuffer, Device::WIDTH, Device::HEIGHT, rgba);
}

GlibcRand c_library_rand;

}  // namespace

// As on the player page: the board game's dice follow glibc's sequence for a seed.
extern "C" void srand(unsigned int seed) { c_library_rand.seed(seed); }
extern "C" int rand(void) { return c_library_rand.next(); }

// Once, before the first run: `seed` below zero keeps the device's own seeding.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_init(double seed) {
    chdir(SCRIPT_FOLDER);
    if (seed >= 0) fix_game_seeds(static_cast<uint32_t>(seed));
    LuaGame::set_error_listener(show_script_error);
}

// Ends whatever runs and starts the script at SCRIPT_PATH with a fresh device, as chosen in a
// menu that holds only it; its first frame runs at once, as of the display refresh at `now_ms`
// (below zero: none yet; the next refresh runs the second). Returns the RGBA picture.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* playground_run(double now_ms) {
    session.reset();
    session = std::make_unique<Session>();
    if (now_ms >= 0) session->pacer.frames_due(now_ms);
    LuaGameLoader::register_script(registrar_of(session->device.launcher), SCRIPT_PATH);
    InputEvent start{};
    start.type = BUTTON_1;
    start.valid = true;
    session->device.launcher.update(start);
    run_one_frame();
    to_rgba();
    return rgba;
}

// A keydown's `key`; only the device's keys are kept.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_key(const char* dom_key) {
    const std::optional<WindowEvent::Key> key = device_key_of(dom_key);
    if (session && key) session->events.push_back(WindowEvent::key_pressed(*key));
}

// A press at (x, y) CSS pixels from the corner of the canvas, shown width x height large.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_press(double x, double y, double width,
                                                      double height) {
    if (!session) return;
    session->events.push_back(
        mouse_press_on_canvas(x, y, width, height, Device::WIDTH, Device::HEIGHT));
}

// Runs the frames due at the display refresh at `now_ms`; returns the RGBA picture when any
// ran, else null.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* playground_refresh(double now_ms) {
    if (!session) return nullptr;
    const int due = session->pacer.frames_due(now_ms);
    for (int n = 0; n < due; ++n) run_one_frame();
    if (due == 0) return nullptr;
    to_rgba();
    return rgba;
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_frames_run() { return double(frames_run); }

// The running script's menu name: its `-- NAME:` header, or the file's stem.
extern "C" EMSCRIPTEN_KEEPALIVE const char* playground_game_name() {
    if (!session || session->device.launcher.entries().empty()) return "";
    return session->device.launcher.entries().front().name;
}

// Starts recording: the screen as it shows now is the first frame, then each frame run; false
// (with the reason logged) on failure.
extern "C" EMSCRIPTEN_KEEPALIVE int playground_record_start() {
    recording = std::make_unique<GifWriter>();
    recorded_frames = 0;
    std::string error;
    if (recording->open(RECORDING_PATH, Device::WIDTH, Device::HEIGHT, 1, error)) {
        if (session && frames_run > 0) {
            recording->add_frame(session->device.framebuffer);
            ++recorded_frames;
        }
        return 1;
    }
    printf("playground: %s\n", error.c_str());
    recording.reset();
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_recorded_frames() {
    return double(recorded_frames);
}

extern "C" EMSCRIPTEN_KEEPALIVE int playground_recording_full() {
    return recording && recorded_frames >= MAX_RECORDED_FRAMES;
}

// Ends the recording; the GIF is then at RECORDING_PATH. False when nothing was recorded or the
// file could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE int playground_record_stop() {
    if (!recording) return 0;
    std::string error;
    const bool written = recorded_frames > 0 && recording->close(error);
    if (!error.empty()) printf("playground: %s\n", error.c_str());
    recording.reset();
    return written;
}
