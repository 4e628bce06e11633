#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/game.h"

class GameLauncher;

// Receives each menu entry as it is found; the texts stay valid until the program ends.
using GameRegistrar =
    std::function<void(const char* name, const char* description, GameFactory factory)>;
// Registers each entry with `launcher`, which must outlive the result.
GameRegistrar registrar_of(GameLauncher& launcher);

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
    static int32_t register_all_games(const GameRegistrar& registrar);
    // One script file at `path`, named by its header as discovery would name it.
    static void register_script(const GameRegistrar& registrar, const std::string& path);
    // Fills `name` (64 bytes) and `description` (128 bytes) from the script's header lines;
    // false when the file could not be opened or was empty. The buffers are always usable.
    static bool parse_metadata(const char* script_path, char* name, char* description);
};
