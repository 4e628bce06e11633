// The launcher's reading of a script's "-- NAME:" and "-- DESC:" header lines, and the menu
// drawn with what it read.
#include <cstring>
#include <string>

#include "fuzz/fuzz_game.h"
#include "host/device.h"
#include "lua/lua_game_loader_emulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepare_fuzz_process();
    const std::string path = write_fuzz_file("header.lua", data, size);
    // Guard bytes after each buffer catch a write past its end even without the sanitizer.
    char name[64 + 8];
    char description[128 + 8];
    memset(name, 0x5a, sizeof name);
    memset(description, 0x5a, sizeof description);
    LuaGameLoader::parse_metadata(path.c_str(), name, description);
    if (!memchr(name, 0, 64) || !memchr(description, 0, 128)) __builtin_trap();
    for (size_t i = 64; i < sizeof name; ++i)
        if (name[i] != 0x5a) __builtin_trap();
    for (size_t i = 128; i < sizeof description; ++i)
        if (description[i] != 0x5a) __builtin_trap();
    Device device;
    device.launcher.register_game(name, description, nullptr);
    device.launcher.draw();
    return 0;
}
