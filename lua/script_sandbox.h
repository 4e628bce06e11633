#pragma once
#include <string>

struct lua_State;

// Closes the ways out of the script's own world that the opened libraries would leave: no
// native modules, no reading files other than modules in the script's folder, no binary
// chunks, and a debug library closed to the C side (script_debug.h). Modules are looked up in
// the folder of the state's game script.
void restrict_script_libraries(lua_State* L);
std::string script_folder_of(const std::string& script_path);

// Reads a whole script source into `bytes`, reading at most one byte past `max_bytes`.
enum class ScriptReadResult { OK, CANNOT_OPEN, EMPTY, TOO_LARGE };
ScriptReadResult read_script_file(const std::string& path, size_t max_bytes, std::string& bytes);
