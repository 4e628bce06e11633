// The playground's device in a Web Worker, behind the calls that device_worker_glue.js makes for
// the page: DebuggedDevice where the page can reach the worker while it is held (a
// SharedArrayBuffer for its requests), otherwise PlaygroundSession, with no debugger.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/browser_input.h"
#include "host/device.h"
#include "host/framebuffer_rgba.h"
#include "host/glibc_rand.h"
#include "lua/lua_game.h"
#include "lua/lua_game_loader_emulator.h"
#include "web/playground/debugged_device.h"
#include "web/playground/playground_session.h"

namespace {

// The page writes the edited text here before each run; the path is also the script's name in
// its error messages, as for `kelvo_run game.lua`.
const char* const SCRIPT_FOLDER = "/kelvo";
const char* const SCRIPT_PATH = "game.lua";
const char* const RECORDING_PATH = "/recording.gif";

PlaygroundSession session;
bool debugging = false;
std::string game_name;
uint8_t rgba[Device::WIDTH * Device::HEIGHT * 4] = {};

const uint8_t* rgba_of(const uint8_t* framebuffer) {
    framebuffer_to_rgba(framebuffer, Device::WIDTH, Device::HEIGHT, rgba);
    return rgba;
}

// While the script is stopped the worker answers no request: a new picture goes at once.
void show_paused(const uint8_t* framebuffer) {
    EM_ASM({ Module.onPausedPicture($0); }, rgba_of(framebuffer));
}

DebuggedDevice debugged(show_paused);

void show_script_error(const char* line) {
    EM_ASM({ Module.onScriptError(UTF8ToString($0)); }, line);
}

const uint8_t* picture() {
    return rgba_of(debugging ? debugged.picture() : session.framebuffer());
}

GlibcRand c_library_rand;

}  // namespace

// As on the player page: the board game's dice follow glibc's sequence for a seed.
extern "C" void srand(unsigned int seed) { c_library_rand.seed(seed); }
extern "C" int rand(void) { return c_library_rand.next(); }

// Once, before the first run: `seed` below zero keeps the device's own seeding; `debug`: the
// runs are debugged (playground_debug_run).
extern "C" EMSCRIPTEN_KEEPALIVE void playground_init(double seed, int debug) {
    chdir(SCRIPT_FOLDER);
    if (seed >= 0) fix_game_seeds(static_cast<uint32_t>(seed));
    LuaGame::set_error_listener(show_script_error);
    debugging = debug != 0;
}

// Starts the text at SCRIPT_PATH afresh under the debugger, the page's run number `run`, its
// first requests (a JSON list) handled first; returns its first picture as RGBA (or the
// screen as it was, when the run stopped before its first frame or did not start).
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* playground_debug_run(double now_ms, int run,
                                                                    const char* requests) {
    std::deque<nlohmann::json> first;
    const nlohmann::json list = nlohmann::json::parse(requests, nullptr, false);
    if (list.is_array())
        for (const nlohmann::json& request : list) first.push_back(request);
    debugged.run(run, std::move(first), now_ms);
    return picture();
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_debug_frame() {
    return double(debugged.current_frame());
}

// The requests in the mailbox, while no frame runs.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_debug_answer() {
    debugged.answer_requests();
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
    if (!key) return;
    if (debugging)
        debugged.push_event(WindowEvent::key_pressed(*key));
    else
        session.push_event(WindowEvent::key_pressed(*key));
}

// A press at (x, y) CSS pixels from the corner of the canvas, shown width x height large.
extern "C" EMSCRIPTEN_KEEPALIVE void playground_press(double x, double y, double width,
                                                      double height) {
    const WindowEvent press =
        mouse_press_on_canvas(x, y, width, height, Device::WIDTH, Device::HEIGHT);
    if (debugging)
        debugged.push_event(press);
    else
        session.push_event(press);
}

// The frames due at the display refresh at `now_ms`; their last picture as RGBA, or null when
// none ran.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* playground_refresh(double now_ms) {
    const int ran = debugging ? debugged.refresh(now_ms) : session.refresh(now_ms);
    return ran > 0 ? picture() : nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_frames_run() {
    return double(debugging ? debugged.frames_shown() : session.frames_run());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* playground_game_name() {
    if (!debugging) {
        game_name = session.game_name();
        return game_name.c_str();
    }
    char name[64] = "";
    char description[128] = "";
    LuaGameLoader::parse_metadata(SCRIPT_PATH, name, description);
    game_name = name;
    return game_name.c_str();
}

// Starts recording into RECORDING_PATH; false (the reason logged) on failure.
extern "C" EMSCRIPTEN_KEEPALIVE int playground_record_start() {
    std::string error;
    if (debugging ? debugged.start_recording(RECORDING_PATH, error)
                  : session.start_recording(RECORDING_PATH, error))
        return 1;
    printf("playground: %s\n", error.c_str());
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE double playground_recorded_frames() {
    return double(debugging ? debugged.recorded_frames() : session.recorded_frames());
}

extern "C" EMSCRIPTEN_KEEPALIVE int playground_recording_full() {
    return debugging ? debugged.recording_full() : session.recording_full();
}

// Ends the recording; the GIF is then at RECORDING_PATH. False when nothing was recorded or the
// file could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE int playground_record_stop() {
    std::string error;
    const bool written =
        debugging ? debugged.stop_recording(error) : session.stop_recording(error);
    if (!error.empty()) printf("playground: %s\n", error.c_str());
    return written;
}
