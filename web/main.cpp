// The device in a web page: the core's frame loop driven from the browser's display refresh,
// DOM mouse and key events translated as the desktop window translates its own, and the
// framebuffer shown on a canvas. The page around it is shell.html.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/browser_input.h"
#include "host/device.h"
#include "host/frame_loop.h"
#include "host/frame_pacer.h"
#include "host/framebuffer_rgba.h"
#include "host/glibc_rand.h"
#include "lua/lua_game.h"

namespace {

const char* const CANVAS = "#screen";
// The packed scripts lie in games/lua_examples below this folder, where discovery's
// "games/lua_examples" finds them; "../games/lua_examples" from here does not exist.
const char* const SCRIPT_ROOT = "/kelvo";

struct Page {
    Device device;
    FrameLoop loop{device.launcher, device.input, device.renderer};
    PacedFrameLoop paced{loop};
    uint8_t rgba[Device::WIDTH * Device::HEIGHT * 4] = {};
};

// Lives as long as the page; the browser keeps calling back after main returns.
Page* page = nullptr;

// "?seed=S" in the page's address seeds every random source a game sees, as kelvo_run's
// --seed does, so that a run in the browser can be replayed headless; without it games are
// seeded as on the desktop.
void apply_seed_from_address() {
    const double seed = EM_ASM_DOUBLE({
        const text = new URLSearchParams(location.search).get("seed");
        if (text === null) return -1;
        if (/^[0-9]{1,10}$/.test(text) && Number(text) <= 4294967295) return Number(text);
        console.warn("kelvo: ignoring seed=" + text + ": not a whole number from 0 to 4294967295");
        return -1;
    });
    if (seed < 0) return;
    fix_game_seeds(static_cast<uint32_t>(seed));
}

void present() {
    framebuffer_to_rgba(page->device.framebuffer, Device::WIDTH, Device::HEIGHT, page->rgba);
    // The image is a view of the heap, made again only when growing the heap replaced its buffer.
    EM_ASM({
        if (!Module.screenImage || Module.screenImage.data.buffer !== HEAPU8.buffer) {
            Module.screenContext = Module.canvas.getContext("2d");
            const pixels = new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4);
            Module.screenImage = new ImageData(pixels, $1, $2);
        }
        Module.screenContext.putImageData(Module.screenImage, 0, 0);
    }, page->rgba, Device::WIDTH, Device::HEIGHT);
}

// Given every error line the script host logs; the page shows the last one.
void show_script_error(const char* line) {
    EM_ASM({ Module.showScriptError(UTF8ToString($0)); }, line);
}

EM_BOOL on_animation_frame(double now_ms, void*) {
    if (page->paced.on_refresh(now_ms) > 0) present();
    return EM_TRUE;
}

EM_BOOL on_mouse_down(int, const EmscriptenMouseEvent* event, void*) {
    // The canvas' box as the browser lays it out, in fractions of CSS pixels: the event's own
    // offset from the canvas (targetX) is cut to a whole pixel, which can cost the last one.
    double box[4] = {};
    EM_ASM({
        const rect = Module.canvas.getBoundingClientRect();
        HEAPF64.set([rect.left, rect.top, rect.width, rect.height], $0 >> 3);
    }, box);
    page->paced.push_event(mouse_press_on_canvas(event->clientX - box[0], event->clientY - box[1],
                                                 box[2], box[3], Device::WIDTH, Device::HEIGHT));
    return EM_TRUE;
}

// Handled keys are kept from the page (Space would scroll it); all others pass through.
EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* event, void*) {
    const std::optional<WindowEvent::Key> key = device_key_of(event->key);
    if (!key) return EM_FALSE;
    page->paced.push_event(WindowEvent::key_pressed(*key));
    return EM_TRUE;
}

GlibcRand c_library_rand;

}  // namespace

// The board game draws its dice with rand(). The browser's C library draws another sequence
// than the desktop's glibc for the same seed; with glibc's generator a seed plays alike here,
// on the desktop and in kelvo_run.
extern "C" void srand(unsigned int seed) { c_library_rand.seed(seed); }
extern "C" int rand(void) { return c_library_rand.next(); }

// For the page's tests and benchmark: frames run since the page started.
extern "C" EMSCRIPTEN_KEEPALIVE double kelvo_frame_count() {
    return page ? double(page->paced.frames_run()) : 0;
}

int main() {
    // Without packed scripts the folder is missing, and discovery says it found none.
    chdir(SCRIPT_ROOT);
    apply_seed_from_address();
    page = new Page();
    LuaGame::set_error_listener(show_script_error);
    register_all_games(page->device.launcher);

    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_FALSE, on_mouse_down);
    // On the window, so the keys act whenever the page has focus, with no click first.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key_down);
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
