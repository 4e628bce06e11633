/*
 * Offers the Lua scripts of one folder as menu entries. A scan takes the first candidate folder
 * that exists, filters its entries and, for each script, fills a heap record with the path and the
 * header texts, then hands the registrar pointers into that record plus a factory. The factory
 * creates a LuaGame from the stored path only when it is called. Records are shared through
 * factory_data_list and must stay at their addresses while an entry or factory can still use them.
 */
#include "lua/lua_game_loader_emulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/game_launcher.h"
#include "lua/lua_game.h"
#include "lua/script_sandbox.h"

namespace fs = std::filesystem;

// Defined ahead of factory_data_release, so it is destroyed after it and that destructor still
// finds a live vector. Holding pointers keeps each record in place when the vector grows.
std::vector<LuaGameFactoryData*> factory_data_list;

namespace {

// Releases the records when the program ends, after every launcher that pointed at them.
struct FactoryDataRelease {
    ~FactoryDataRelease() {
        for (LuaGameFactoryData* data : factory_data_list) delete data;
        factory_data_list.clear();
    }
} factory_data_release;

// Each text limit is one less than its array in LuaGameFactoryData, which leaves room for the
// terminating zero.
constexpr size_t NAME_MAX_CHARS = 63;
constexpr size_t DESCRIPTION_MAX_CHARS = 127;
constexpr size_t PATH_MAX_CHARS = 255;
constexpr size_t HEADER_BYTES = 511;

// Relative to the working directory and tried in this order; the first that is a directory wins,
// and the others are not scanned.
const char* const CANDIDATE_FOLDERS[] = {
    "../games/lua_examples",
    "games/lua_examples",
    "./lua_examples",
};

const char* const NAME_MARKER = "-- NAME:";
const char* const DESC_MARKER = "-- DESC:";
const char* const DEFAULT_DESCRIPTION = "Lua Script";

// `dest` needs room for max_chars + 1 bytes, since the terminator goes after the cut text.
void copy_cut(char* dest, const char* src, size_t length, size_t max_chars) {
    const size_t n = std::min(length, max_chars);
    memcpy(dest, src, n);
    dest[n] = '\0';
}

// If `line` starts with `marker`, stores the value after it (leading spaces skipped).
void read_header_value(const char* line, size_t length, const char* marker, char* dest,
                       size_t max_chars) {
    const size_t marker_length = strlen(marker);
    // The length test comes first so that memcmp stays inside the line. For "-- NAME: Snake" (14
    // bytes) the marker takes 8, the skipped space moves start to 9, and the 5 bytes of "Snake"
    // are copied.
    if (length < marker_length || memcmp(line, marker, marker_length) != 0) return;
    size_t start = marker_length;
    while (start < length && line[start] == ' ') ++start;
    copy_cut(dest, line + start, length - start, max_chars);
}

const char* find_script_folder() {
    for (const char* candidate : CANDIDATE_FOLDERS) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return candidate;
    }
    return nullptr;
}

bool is_script_file(const fs::directory_entry& entry, std::error_code& ec) {
    const fs::path name = entry.path().filename();
    // A name that is only ".lua" has no extension by these rules.
    if (name.extension() != ".lua") return false;
    // A link to a regular file counts; a broken link is simply not a script.
    const fs::file_status status = fs::status(entry.path(), ec);
    // The caller ends the whole scan on an error left in `ec`, so a missing target must not leave
    // one.
    if (ec && status.type() == fs::file_type::not_found) ec.clear();
    return !ec && fs::is_regular_file(status);
}

GameFactory factory_for(const LuaGameFactoryData* data) {
    // Captures the pointer, not a copy of the record.
    return [data](uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                  InputManager* input) -> Game* {
        return new LuaGame(data->script_path, width, height, renderer, gui, input);
    };
}

}  // namespace

bool LuaGameLoader::parse_metadata(const char* script_path, char* name, char* description) {
    const std::string stem = fs::path(script_path).stem().string();
    // The defaults go in before the file is read, so they stand on every early return: "maze.lua"
    // is named "maze".
    copy_cut(name, stem.data(), stem.size(), NAME_MAX_CHARS);
    description[0] = '\0';

    // Read like a script: a FIFO or device put in the file's place is refused, not waited on.
    std::string bytes;
    const ScriptReadResult read = read_script_file(script_path, HEADER_BYTES, bytes);
    if (read == ScriptReadResult::CANNOT_OPEN) {
        printf("LuaGameLoader: Warning - could not open %s for metadata\n", script_path);
        return false;
    }
    if (read == ScriptReadResult::EMPTY) return false;
    const char* header = bytes.data();
    // TOO_LARGE is no failure here: only the start of a script is examined, at most HEADER_BYTES.
    size_t count = std::min(bytes.size(), HEADER_BYTES);
    // A zero byte ends the text examined.
    if (const void* zero = memchr(header, '\0', count))
        count = size_t(static_cast<const char*>(zero) - header);

    size_t line_start = 0;
    while (line_start < count) {
        const char* line = header + line_start;
        const void* newline = memchr(line, '\n', count - line_start);
        const size_t length =
            newline ? size_t(static_cast<const char*>(newline) - line) : count - line_start;
        read_header_value(line, length, NAME_MARKER, name, NAME_MAX_CHARS);
        read_header_value(line, length, DESC_MARKER, description, DESCRIPTION_MAX_CHARS);
        // Steps over the newline too. A last line without one puts line_start at count + 1, which
        // ends the loop.
        line_start += length + 1;
    }
    return true;
}

void LuaGameLoader::register_script(const GameRegistrar& registrar, const std::string& path) {
    LuaGameFactoryData* data = new LuaGameFactoryData();
    copy_cut(data->script_path, path.data(), path.size(), PATH_MAX_CHARS);
    // The result is ignored on purpose of the defaults: an unreadable or empty script is still
    // registered, under its file stem.
    parse_metadata(path.c_str(), data->name, data->description);
    printf("LuaGameLoader: Found %s - '%s'\n", fs::path(path).filename().c_str(), data->name);
    factory_data_list.push_back(data);
    const char* description = data->description[0] ? data->description : DEFAULT_DESCRIPTION;
    registrar(data->name, description, factory_for(data));
}

GameRegistrar registrar_of(GameLauncher& launcher) {
    return [&launcher](const char* name, const char* description, GameFactory factory) {
        launcher.register_game(name, description, std::move(factory));
    };
}

int32_t LuaGameLoader::register_all_games(GameLauncher& launcher) {
    return register_all_games(registrar_of(launcher));
}

int32_t LuaGameLoader::register_all_games(const GameRegistrar& registrar) {
    printf("LuaGameLoader: Scanning games/lua_examples directory for .lua scripts...\n");
    const char* folder = find_script_folder();
    if (!folder) {
        printf("LuaGameLoader: Could not find games/lua_examples directory\n");
        printf("LuaGameLoader: Tried: ../games/lua_examples, games/lua_examples, ./lua_examples\n");
        return 0;
    }
    printf("LuaGameLoader: Found directory: %s\n", folder);

    int32_t count = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    const fs::directory_iterator end;
    // The error_code forms report failure without throwing. If opening the folder fails, `ec` is
    // set and the loop body never runs.
    for (; !ec && it != end; it.increment(ec)) {
        if (!is_script_file(*it, ec)) {
            if (ec) break;
            continue;
        }
        register_script(registrar, std::string(folder) + "/" + it->path().filename().string());
        ++count;
    }
    if (ec) {
        printf("LuaGameLoader: Error scanning directory: %s\n", ec.message().c_str());
        // Entries registered before the error stay registered and are counted.
        return count;
    }
    printf("LuaGameLoader: Registered %d Lua games\n", count);
    return count;
}
