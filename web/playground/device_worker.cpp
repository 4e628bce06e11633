// The playground's device in a Web Worker: PlaygroundSession behind the calls that
// device_worker_glue.js makes for the page.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "host/browser_input.h"
#include "host/device.h"
#include "host/framebuffer_rgba.h"
#include "host/glibc_rand.h"
#include "lua/lua_game.h"
#include "web/playground/playground_session.h"

namespace {

// The page writes the edited text here before each run; the path is also the script's name in
// its error messages, as for `kelvo_run game.lua`.
const char* const SCRIPT_FOLDER = "/kelvo";
const char* const SCRIPT_PATH = "game.lua";
const char* const RECORDING_PATH = "/recording.gif";

PlaygroundSession session;
std::string game_name;
uint8_t rgba[Device::WIDTH * Device::HEIGHT * 4] = {};

void show_script_error(const char* line) {
    EM_ASM({ Module.onScriptError(UTF8ToString($0)); }, line);
}

const uint8_t* picture() {
    framebuffer_to_rgba(session.framebuffer(), Device::WIDTH, Device::HEIGHT, rgba);
    return rgba;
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

// Starts the text at SCRIPT_PATH afresh (PlaygroundSession::run); returns its first picture
// as RGBA.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* playground_run(double now_ms) {
    session.run(SCRIPT_PATH, now_ms);
    return picture();
}

// A keydown's `key`; only the device's keys are kept.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_key(const char* dom_key) {
    const std::optional<WindowEvent::Key> key = device_key_of(dom_key);
    if (key) session.push_event(WindowEvent::key_pressed(*key));
}

// A press at (x, y) CSS pixels from the corner of the canvas, shown width x height large.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_press(double x, double y, double width,
                                                      double height) {
    session.push_event(mouse_press_on_canvas(x, y, width, height, Device::WIDTH, Device::HEIGHT));
}

// The frames due at the display refresh at `now_ms`; their last picture as RGBA, or null when
// none ran.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* playground_refresh(double now_ms) {
    return session.refresh(now_ms) > 0 ? picture() : nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_frames_run() {
    return double(session.frames_run());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* playground_game_name() {
    game_name = session.game_name();
    return game_name.c_str();
}

// Starts recording into RECORDING_PATH; false (the reason logged) on failure.
extern "C" EMSCRIPTEN_KEEPALIVE int playground_record_start() {
    std::string error;
    if (session.start_recording(RECORDING_PATH, error)) return 1;
    printf("playground: %s\n", error.c_str());
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_recorded_frames() {
    return double(session.recorded_frames());
}

extern "C" EMSCRIPTEN_KEEPALIVE int playground_recording_full() {
    return session.recording_full();
}

// Ends the recording; the GIF is then at RECORDING_PATH. False when nothing was recorded or the
// file could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE int playground_record_stop() {
    std::string error;
    const bool written = session.stop_recording(error);
    if (!error.empty()) printf("playground: %s\n", error.c_str());
    return written;
}
