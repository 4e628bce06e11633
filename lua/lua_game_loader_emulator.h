#pragma once
#include <cstdint>
#include <vector>

class GameLauncher;

// One discovered script: a fixed, zero-filled block whose texts the launcher entry points at.
struct LuaGameFactoryData {
    char script_path[256];
    char name[64];
    char description[128];
};

// Every record made by discovery, in discovery order; kept until the program ends.
extern std::vector<LuaGameFactoryData*> factory_data_list;

// Finds the script folder and registers one launcher entry per .lua file in it.
class LuaGameLoader {
public:
    LuaGameLoader() = delete;

    // Number of script games registered.
    static int32_t register_all_games(GameLauncher& launcher);
    // Fills `name` (64 bytes) and `description` (128 bytes) from the script's header lines;
    // false when the file could not be opened or was empty. The buffers are always usable.
    static bool parse_metadata(const char* script_path, char* name, char* description);
};
