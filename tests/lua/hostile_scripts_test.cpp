// Scripts written to break the host. Each row runs as a game, as the emulator runs it (its top
// level, init, a touch, both buttons, a frame tick and a draw), and must end with a sound result
// or a clear error: no signal, no sanitizer report, and no memory of the host's left behind
// once the game is closed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cctype>
#include <chrono>

#include "lua_test_support.h"
#include "lua/script_limits.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELVO_TEST_ASAN 1
#endif
#if defined(KELVO_TEST_ASAN)
// The sanitizer's own count of the heap (sanitizer/allocator_interface.h, which gcc does not
// ship): its allocator replaces the one mallinfo2 reads.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Lines = std::vector<std::string>;

struct ScriptFile {
    std::string name;
    std::string source;
};

struct HostileScript {
    const char* name;
    const char* script;
    // A piece of an error line the game logs; empty when the script must run without an error
    // (it checks its own results with assert).
    const char* error;
    // Files beside the script (modules).
    std::vector<ScriptFile> files = {};
};

const char* const C_UPVALUE = "upvalues of C functions are not open to scripts";
const char* const C_LOCAL = "locals of C functions are not open to scripts";

// One row a fault, named after what the script does; each is a test of its own
// (Rows/HostileScripts.EndSoundOrWithAClearError/NAME).
const HostileScript ROWS[] = {
    // The debug library on the libraries' C closures, C frames and the registry.
    {"coroutine.wrap's thread replaced",
     "local w = coroutine.wrap(function() end); debug.setupvalue(w, 1, 0); w()",
     "debug.setupvalue: upvalues of C functions are not open to scripts"},
    {"gmatch's match state replaced",
     "local it = string.gmatch('abc', '.'); debug.setupvalue(it, 3, 0); it()",
     "debug.setupvalue: upvalues of C functions are not open to scripts"},
    {"gmatch's subject replaced and collected while read",
     "local it = string.gmatch(string.rep('a', 64), 'a')\n"
     "debug.setupvalue(it, 1, string.rep('b', 64)); collectgarbage(); it()",
     C_UPVALUE},
    {"gmatch's match state read",
     "local _, state = debug.getupvalue(string.gmatch('a', 'a'), 3); print(state)",
     "debug.getupvalue: upvalues of C functions are not open to scripts"},
    {"math.random's state replaced",
     "debug.setupvalue(math.random, 1, 0); math.random()",
     C_UPVALUE},
    {"a C closure's upvalue id",
     "print(debug.upvalueid(string.gmatch('a', 'a'), 1))",
     "debug.upvalueid: upvalues of C functions are not open to scripts"},
    {"a Lua function's upvalue joined to a C closure's",
     "debug.upvaluejoin(function() return x end, 1, coroutine.wrap(print), 1)",
     "debug.upvaluejoin: upvalues of C functions are not open to scripts"},
    {"C functions reached from the stack are closed",
     "string.gsub('x', 'x', function()\n"
     "  local f = debug.getinfo(2, 'f').func\n"
     "  assert(f == string.gsub and debug.getupvalue(f, 1) == nil)\n"
     "end)\n"
     "local _, it = pcall(string.gmatch, 'a', 'a')\n"
     "assert(not pcall(debug.setupvalue, it, 1, 0))",
     ""},
    {"the loaded libraries' closures are closed",
     "for name, lib in pairs(package.loaded) do\n"
     "  for key, f in pairs(type(lib) == 'table' and lib or {}) do\n"
     "    if type(f) == 'function' then\n"
     "      local ok, err = pcall(debug.setupvalue, f, 1, 0)\n"
     "      assert(ok or err:find('not open to scripts', 1, true), name .. '.' .. key)\n"
     "    end\n"
     "  end\n"
     "end\n"
     "assert(not pcall(debug.setupvalue, package.searchers[1], 1, 0))\n"
     "assert(not pcall(debug.setupvalue, require, 1, 0))\n"
     "assert(math.random(1, 1) == 1 and require('string') == string)",
     ""},
    {"gsub's buffer freed through its frame",
     "string.gsub(string.rep('x', 1000), 'x', function()\n"
     "  for i = 1, 10 do debug.setlocal(2, i, nil) end\n"
     "  collectgarbage()\n"
     "  return 'yy'\n"
     "end)",
     "debug.setlocal: locals of C functions are not open to scripts"},
    {"gsub's frame read",
     "string.gsub('x', 'x', function() print(debug.getlocal(2, 1)) end)",
     "debug.getlocal: locals of C functions are not open to scripts"},
    {"a C frame of a coroutine that died",
     "local co = coroutine.create(function()\n"
     "  string.gsub(string.rep('x', 600), 'x', function() error('stop') end)\n"
     "end)\n"
     "assert(not coroutine.resume(co))\n"
     "local level = 0\n"
     "while debug.getinfo(co, level, 'f').func ~= string.gsub do level = level + 1 end\n"
     "debug.setlocal(co, level, 4, nil)",
     C_LOCAL},
    {"the yield frame of a suspended coroutine",
     "local co = coroutine.create(function(a) coroutine.yield() end)\n"
     "coroutine.resume(co, 1)\n"
     "assert(debug.getlocal(co, 1, 1) == 'a')\n"
     "debug.getlocal(co, 0, 1)",
     C_LOCAL},
    {"a loop's counter replaced",
     "for i = 1, 3 do debug.setlocal(1, 1, {}) collectgarbage() end",
     "debug.setlocal: '(for state)' is the interpreter's own slot, not open to scripts"},
    {"a generic loop's iterator replaced",
     "for k in pairs({1, 2, 3}) do debug.setlocal(1, 1, 42) end",
     "debug.setlocal: '(for state)' is the interpreter's own slot, not open to scripts"},
    {"a table constructor's table replaced",
     "local t = {1, 2, (function() debug.setlocal(2, 1, 42) end)()}",
     "debug.setlocal: '(temporary)' is the interpreter's own slot, not open to scripts"},
    {"the registry's C-library finalizer",
     "getmetatable(debug.getregistry()._CLIBS).__gc({0})",
     "attempt to index a nil value"},
    {"the registry's main thread and globals removed",
     "local r = debug.getregistry(); r[1], r[2] = nil, nil\n"
     "for i = 1, 100 do r['k' .. i] = i end; assert(load('return 1')() == 1)\n"
     "function draw() renderer.pixel(0, 0, true) end",
     ""},
    {"the registry holds none of the interpreter's tables",
     "local r = debug.getregistry()\n"
     "assert(next(r) == nil and r == debug.getregistry())\n"
     "r._LOADED, r._PRELOAD, r._CLIBS = {}, {missing = print}, {0}\n"
     "assert(package.loaded.string == string and not pcall(require, 'missing'))\n"
     "setmetatable(r, {__index = function() error('no') end})\n"
     "function update() game.exit() end",
     ""},
    {"the host's global fetcher called with a table",
     "setmetatable(_G, {__index = function()\n"
     "  if not rawget(_G, 'F') then rawset(_G, 'F', debug.getinfo(2, 'f').func) end\n"
     "end})\n"
     "function draw() F({}) end",
     "(string expected, got table)"},

    // Errors raised through host functions, many in one call: nothing of the host's may stay.
    {"6000 requires of a module that does not compile",
     "for i = 1, 6000 do\n"
     "  local ok, err = pcall(require, 'broken')\n"
     "  assert(not ok and err:find(\"error loading module 'broken'\", 1, true))\n"
     "end",
     "",
     {{"broken.lua", "x = = 1\n"}}},
    {"requires of modules that cannot be read",
     "for i = 1, 2000 do\n"
     "  assert(not pcall(require, 'large') and not pcall(require, 'empty'))\n"
     "  assert(not pcall(require, 'missing' .. i))\n"
     "end",
     "",
     {{"large.lua", std::string(70000, '-')}, {"empty.lua", ""}}},
    {"requires of a module that raises an error",
     "for i = 1, 2000 do assert(not pcall(require, 'raises')) end",
     "",
     {{"raises.lua", "error(string.rep('x', 1000))\n"}}},
    {"requires with the memory budget spent",
     "local hog = {}\n"
     "pcall(function() while true do hog[#hog + 1] = string.rep('x', 4096) .. #hog end end)\n"
     "for i = 1, 200 do pcall(require, 'broken') end\n"
     "hog = nil\n"
     "collectgarbage()\n"
     "assert(select(2, pcall(require, 'broken')):find('error loading module', 1, true))",
     "",
     {{"broken.lua", "x = = 1\n"}}},
    {"tracebacks from the extreme levels",
     "for _, level in ipairs({math.maxinteger, math.mininteger, -1, 0, 1000001}) do\n"
     "  local text = debug.traceback('x', level)\n"
     "  assert(text == 'x\\nstack traceback:' or level == 0, text)\n"
     "  assert(debug.traceback(coroutine.create(print), 'y', level):find('^y'))\n"
     "end",
     ""},
    {"argument errors of the API and of load",
     "for i = 1, 6000 do\n"
     "  assert(not pcall(renderer.text, 0, 0, {}) and not pcall(renderer.pixel, 'x'))\n"
     "  assert(not load('x = = 1') and not load(function() error('r') end))\n"
     "end",
     ""},
};

void PrintTo(const HostileScript& row, std::ostream* out) {
    *out << row.name;
}

// Bytes the process's allocator has handed out and not taken back.
size_t heap_in_use() {
#if defined(KELVO_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The host's memory a closed game may leave behind: what the test's own bookkeeping needs.
constexpr size_t HOST_MEMORY_SLACK = size_t(1) << 20;

bool is_error_line(const std::string& line) {
    return line.rfind("LuaGame Error", 0) == 0 || line.rfind("LuaGame: Failed", 0) == 0;
}

// The error lines of the whole run.
Lines run_as_game(const HostileScript& row) {
    TempDir dir;
    for (const ScriptFile& file : row.files) dir.write(file.name, file.source);
    ScriptGame run(dir.write("game.lua", row.script));
    Lines lines = split_lines(run.log);
    for (const Lines& more : {run.init(), run.update(TOUCH_DOWN, 10, 10), run.update(BUTTON_0),
                              run.update(BUTTON_1), run.update(FRAME_TICK), run.draw()})
        lines.insert(lines.end(), more.begin(), more.end());
    Lines errors;
    for (const std::string& line : lines)
        if (is_error_line(line)) errors.push_back(line);
    return errors;
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// Time enough for every row on any machine: only a fault runs into it.
class HostileScripts : public testing::TestWithParam<HostileScript> {
protected:
    static void SetUpTestSuite() {
        saved_limit = script_time_limit();
        set_script_time_limit(std::chrono::minutes(1));
        // What the host sets up for its first game (the timer, stdio's buffers) is no row's.
        run_as_game({"warm-up", "function draw() end", ""});
    }
    static void TearDownTestSuite() { set_script_time_limit(saved_limit); }
    static std::chrono::steady_clock::duration saved_limit;
};
std::chrono::steady_clock::duration HostileScripts::saved_limit;

// "gsub's frame read" -> gsub_s_frame_read
std::string test_name(const testing::TestParamInfo<HostileScript>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace

TEST_P(HostileScripts, EndSoundOrWithAClearError) {
    const HostileScript& row = GetParam();
    const size_t before = heap_in_use();
    const Lines errors = run_as_game(row);
    const size_t after = heap_in_use();
    if (row.error[0] == '\0') {
        EXPECT_TRUE(errors.empty()) << joined(errors);
    } else {
        bool found = false;
        for (const std::string& line : errors) found |= line.find(row.error) != std::string::npos;
        EXPECT_TRUE(found) << "no error with \"" << row.error << "\" in" << joined(errors);
    }
    EXPECT_LT(after, before + HOST_MEMORY_SLACK) << "the host kept " << (after - before) << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileScripts, testing::ValuesIn(ROWS), test_name);
