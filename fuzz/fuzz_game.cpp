/*
 * Runs a Lua script as a game inside a real launcher and frame loop, with window events decoded
 * from bytes. The process is prepared once, with tight memory and time limits and a fixed seed,
 * and the script then goes through a file because the game loads from a path. Helper modules and
 * scripts share one temporary folder, created on first use and deleted at exit. Writing a name
 * again replaces the file, so successive inputs reuse the same path.
 */
#include "fuzz/fuzz_game.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/device.h"
#include "host/frame_loop.h"
#include "lua/lua_game.h"
#include "lua/script_limits.h"

namespace {

// mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it holds
// the real path.
std::string make_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo_fuzz_XXXXXX").string();
    if (!mkdtemp(&pattern[0])) {
        perror("kelvo fuzz: mkdtemp");
        abort();
    }
    return pattern;
}

// Runs as an exit handler, so a failed removal goes into an ignored error code instead of
// throwing.
void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(fuzz_folder(), ignored);
}

// Modules beside the game, for require: one that loads, and one that does not compile.
const char* const MODULE = "local m = {} function m.twice(x) return x * 2 end return m\n";
const char* const BROKEN_MODULE = "return function(\n";

// Coordinates span -50 to 460, so touches can also land left of or above the screen: byte 100
// gives 150, byte 0 gives -50. run_script_game takes kind 0 as a frame end, so from there only 7
// reaches the default.
WindowEvent decode_event(uint8_t kind, uint8_t a, uint8_t b) {
    switch (kind & 7) {
    case 1: return WindowEvent::mouse_pressed(int32_t(a) * 2 - 50, int32_t(b) * 2 - 50);
    case 2: return WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
    case 3: return WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
    case 4: return WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
    case 5: return WindowEvent::exposed();
    case 6: return WindowEvent::key_pressed(WindowEvent::KEY_OTHER);
    default: return WindowEvent::closed();
    }
}

}  // namespace

void prepare_fuzz_process() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    write_fuzz_file("module.lua", reinterpret_cast<const uint8_t*>(MODULE), strlen(MODULE));
    write_fuzz_file("broken.lua", reinterpret_cast<const uint8_t*>(BROKEN_MODULE),
                    strlen(BROKEN_MODULE));
    // The games log every start and every print; the fuzzer's own report goes to stderr.
    if (!freopen("/dev/null", "w", stdout)) perror("kelvo fuzz: /dev/null");
    fix_game_seeds(1);
    set_script_memory_limit(FUZZ_MEMORY_LIMIT);
    set_script_time_limit(std::chrono::milliseconds(FUZZ_TIME_LIMIT_MS));
}

const std::string& fuzz_folder() {
    // Never destroyed: the exit handler that removes the folder still reads it.
    static const std::string* folder = [] {
        const std::string* made = new std::string(make_folder());
        atexit(remove_folder);
        return made;
    }();
    return *folder;
}

std::string write_fuzz_file(const std::string& name, const uint8_t* bytes, size_t size) {
    const std::string path = fuzz_folder() + "/" + name;
    // The stream closes on return, so the caller finds the bytes already flushed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    return path;
}

void run_script_game(const std::string& source, const uint8_t* events, size_t size) {
    prepare_fuzz_process();
    const std::string path = write_fuzz_file(
        "game.lua", reinterpret_cast<const uint8_t*>(source.data()), source.size());
    // Built anew for each call and declared after the path, which the factory below captures by
    // reference.
    Device device;
    device.launcher.register_game("fuzz", "", [&path](uint16_t width, uint16_t height,
                                                      LowLevelRenderer* renderer, LowLevelGUI* gui,
                                                      InputManager* input) -> Game* {
        return new LuaGame(path.c_str(), width, height, renderer, gui, input);
    });
    FrameLoop loop(device.launcher, device.input, device.renderer);
    loop.run_frame({WindowEvent::key_pressed(WindowEvent::KEY_ENTER)});
    std::vector<WindowEvent> frame;
    int frames = 0;
    // One or two leftover bytes at the end are ignored: 7 bytes make two events.
    for (size_t at = 0; at + 3 <= size && loop.is_running() && frames < FUZZ_MAX_FRAMES; at += 3) {
        if ((events[at] & 7) == 0) {
            loop.run_frame(frame);
            frame.clear();
            ++frames;
        } else {
            frame.push_back(decode_event(events[at], events[at + 1], events[at + 2]));
        }
    }
    // The last frame, and at least one frame with no event (the frame tick alone).
    if (loop.is_running() && frames < FUZZ_MAX_FRAMES) loop.run_frame(frame);
    // The line above does not raise the count, hence the + 1: with 3 frames counted, that one was
    // the fourth and last.
    if (loop.is_running() && frames + 1 < FUZZ_MAX_FRAMES && !frame.empty()) loop.run_frame({});
}
