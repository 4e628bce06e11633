// A call generator: the input's bytes are a little program of operations, each written out as
// one line of Lua that calls every function the sandbox offers (the libraries, what the debug
// library reaches through them, the registry, the API) with hostile arguments, under pcall.
// The text runs as a game, so everything stays inside the sandbox the emulator gives scripts.
// The operations are split over the top level, update and draw.
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_game.h"

namespace {

// The harness's side of the script: the pools of functions (F) and values (V) the operations
// pick from by number, and one function an operation. Numbers are taken modulo the pool's size
// (the value pool grows), so that every byte picks something.
const char* const PRELUDE = R"LUA(
local F, V, NV, last = {}, {}, 0, {n = 0}
local pcall, type, pairs, select, tostring = pcall, type, pairs, select, tostring
local function keep(v) NV = NV + 1; V[NV] = v end
local function functions_of(owner)
  local names = {}
  for k, v in pairs(owner) do
    if type(k) == "string" and type(v) == "function" then names[#names + 1] = k end
  end
  table.sort(names)
  for _, k in ipairs(names) do F[#F + 1] = owner[k] end
end
functions_of(_G)
for _, lib in ipairs{"coroutine", "debug", "game", "math", "package", "renderer", "string",
                     "table", "utf8"} do
  if type(_G[lib]) == "table" then functions_of(_G[lib]) end
end
-- Closures the libraries make, and what they keep in the registry and in metatables.
local ok, reg = pcall(debug.getregistry)
if not ok or type(reg) ~= "table" then reg = {} end
for _, f in ipairs(type(package.searchers) == "table" and package.searchers or {}) do F[#F + 1] = f end
F[#F + 1] = string.gmatch("a b c", "%a")
F[#F + 1] = coroutine.wrap(function(...) local a = {...} while true do a = {coroutine.yield(a)} end end)
F[#F + 1] = utf8.codes("h\u{e9}llo")
F[#F + 1] = ipairs({})
for _, k in ipairs{1, 2, "_LOADED", "_PRELOAD", "_CLIBS", "FILE*", "_UBOX*", "_IO_input", "LUAGAME_PTR"} do
  local v = rawget(reg, k)
  if type(v) == "table" or type(v) == "userdata" then
    local mt = getmetatable(v)
    if type(mt) == "table" then functions_of(mt) end
  end
  if v ~= nil then keep(v) end
end
if type(getmetatable("")) == "table" then functions_of(getmetatable("")) end

local function A(x)
  if x >= 128 then return F[x % #F + 1] end
  if NV == 0 then return nil end
  return V[x % NV + 1]
end
local huge = string.rep("x", 1 << 16)
for _, v in ipairs{true, false, 0, 1, -1, 2, 3, 7, 255, 256, 65536, math.maxinteger,
                   math.mininteger, 0 / 0, 1 / 0, -1 / 0, -0.0, 0.5, 1e308, 2 ^ 31, 2 ^ 53,
                   -2 ^ 63, "", "a", "%", "%b()", "((((((((((", "[%", "%f[%w]", "%1", "\0",
                   "123", "0x7fffffff", "1e1000", "\xff\xfe\x80", "h\u{e9}llo", "n", "l", "s",
                   "f", "r", "u", "L", ">i4", "<!8d", "s4", "z", "%q", "%99.99f", "%d", "=name",
                   "return 1", huge, string.rep("%a", 300), {}, {1, 2, 3}, {n = -1},
                   coroutine.running(), F[1], _G, package, string, debug} do
  keep(v)
end
keep(nil)
keep(coroutine.create(function(...) while true do coroutine.yield(...) end end))
keep((function() local co = coroutine.create(function() end); coroutine.resume(co); return co end)())
keep(coroutine.create(function() local x <close> = setmetatable({}, {__close = function() error("close") end}); coroutine.yield() end))

-- An operation's results can become values.
local function C(f, ...)
  local n = select("#", ...)
  local args = {...}
  for i = 1, n do args[i] = A(args[i]) end
  last = table.pack(pcall(F[f % #F + 1], table.unpack(args, 1, n)))
end
local function P()
  for i = 2, math.min(last.n, 4) do keep(last[i]) end
end
local GC = {"collect", "step", "incremental", "generational", "count", "stop", "restart", "isrunning"}
local function G(k, n) pcall(collectgarbage, GC[k % #GC + 1], n) end
-- Callbacks that reach into the frames that called them (often a library's C function):
-- `level` 1 is the callback itself, 2 the function that called it.
local CALLBACKS = {
  function(level, k, v) pcall(debug.setlocal, level + 1, k, v) end,
  function(level, k, v) local i = debug.getinfo(level + 1, "f"); if i then pcall(debug.setupvalue, i.func, k, v) end end,
  function(level, k) local i = debug.getinfo(level + 1, "f"); if i then for n = 1, k do keep(select(2, pcall(debug.getupvalue, i.func, n))) end end end,
  function(level, k) for n = -1, k do keep(select(2, pcall(debug.getlocal, level + 1, n))) end end,
  function(level) keep(debug.getinfo(level + 1)) end,
  function() collectgarbage() end,
  function(_, _, v) error(v) end,
  function(_, _, v) coroutine.yield(v) end,
  function(_, k) local function r(n) if n > 0 then return 1 + r(n - 1) end return 0 end; r(k * 1000) end,
  function(_, _, v) keep(v) end,
  function(_, k, v) pcall(debug.setuservalue, v, v, k) end,
  function(_, k, v) local r = debug.getregistry(); r[k] = v end,
}
local function B(kind, k, v, result)
  local act = CALLBACKS[kind % #CALLBACKS + 1]
  keep(function(...)
    -- act's level 2 is this function, 3 its caller.
    act(k // 8 % 4 + 2, k % 8 + 1, A(v))
    return A(result), ...
  end)
end
local EVENTS = {"__index", "__newindex", "__call", "__gc", "__close", "__len", "__tostring",
                "__eq", "__lt", "__le", "__concat", "__name", "__mode", "__metatable", "__pairs",
                "__add", "__unm", "__idiv"}
local function M(mask, first)
  local mt = {}
  for i, e in ipairs(EVENTS) do
    if mask & (1 << (i - 1)) ~= 0 then mt[e] = A((first + i) % 256) end
  end
  if mask & (1 << 20) ~= 0 then mt.__mode = "kv" end
  local ok, t = pcall(setmetatable, {}, mt)
  if ok then keep(t) end
end
local function O(kind, a, b)
  local co = A(a)
  if kind % 5 == 0 then keep(select(2, pcall(coroutine.create, co)))
  elseif kind % 5 == 1 then keep(select(2, pcall(coroutine.wrap, co)))
  elseif kind % 5 == 2 then last = table.pack(pcall(coroutine.resume, co, A(b)))
  elseif kind % 5 == 3 then last = table.pack(pcall(coroutine.close, co))
  else keep(select(2, pcall(coroutine.status, co))) end
end
local DEBUG = {"getupvalue", "setupvalue", "upvalueid", "upvaluejoin", "getlocal", "setlocal",
               "getinfo", "getmetatable", "setmetatable", "getuservalue", "setuservalue",
               "traceback", "gethook"}
local function D(kind, f, n, v)
  local name = DEBUG[kind % #DEBUG + 1]
  local target = f >= 128 and A(f) or n % 4
  if name == "upvaluejoin" then
    last = table.pack(pcall(debug.upvaluejoin, A(f), n % 4 + 1, A(v), n % 3 + 1))
  else
    last = table.pack(pcall(debug[name], target, n % 6 - 1, A(v)))
  end
end
local KEYS = {1, 2, 3, "_LOADED", "_PRELOAD", "_CLIBS", "FILE*", "_UBOX*", "LUAGAME_PTR",
              "__exit_requested", "__wants_frame_updates", "_G"}
local function R(k, v)
  local ok, r = pcall(debug.getregistry)
  if not ok or type(r) ~= "table" then return end
  local key = KEYS[k % #KEYS + 1]
  if k >= 128 then
    last = table.pack(pcall(function() return r[key] end))
  else
    pcall(function() r[key] = A(v) end)
  end
end
local function X(v) pcall(function() local x <close> = A(v) end) end
local function S(a, b, n)
  pcall(function() keep(string.rep(tostring(A(a)), n % 64, tostring(A(b)))) end)
end
local NESTS = {
  function(op) local co = coroutine.create(op); coroutine.resume(co); keep(co) end,
  function(op) string.gsub("abcd", "%w", op) end,
  function(op) table.sort({4, 3, 2, 1, 5}, function(a, b) op(); return a < b end) end,
  function(op) xpcall(error, op, "nested") end,
  function(op) setmetatable({}, {__gc = op}) end,
  function(op) local t = setmetatable({}, {__index = op}); return t.x end,
  function(op) load(function() op(); return nil end) end,
  function(op) tostring(setmetatable({}, {__tostring = function() op(); return "" end})) end,
}
local function N(kind, op) pcall(NESTS[kind % #NESTS + 1], op) end
game.set_frame_updates(true)
)LUA";

// Writes the script for the bytes: one operation after another, and a byte of 23 (modulo 24)
// where an operation would start moves on to the next section (top level, update, draw).
class Generator {
public:
    Generator(const uint8_t* data, size_t size) : data(data), size(size) {}

    std::string program() {
        std::string sections[3];
        int section = 0;
        while (at < size && sections[0].size() + sections[1].size() + sections[2].size() < 40000) {
            if (next() % 24 == 23) {
                section = (section + 1) % 3;
                continue;
            }
            --at;
            // Every line protected: a memory error raised by the harness's own code (keeping a
            // value, say) must not end the section.
            sections[section] += "pcall(" + operation(0) + ")\n";
        }
        return std::string(PRELUDE) + sections[0] + "function update(event)\n" + sections[1] +
               "end\nfunction draw()\n" + sections[2] + "end\n";
    }

private:
    uint8_t next() { return at < size ? data[at++] : 0; }
    std::string number() { return std::to_string(next()); }
    std::string numbers(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? ", " : "") + number();
        return text;
    }

    // An operation as the arguments of the pcall that runs it: "C, 12, 7".
    std::string operation(int depth) {
        switch (next() % 23) {
        case 0: case 1: case 2: case 3: case 4: case 5: {
            const int arguments = next() % 6;
            return "C, " + numbers(1 + arguments);
        }
        case 6: case 7: return "P";
        case 8: return "G, " + numbers(2);
        case 9: case 10: return "B, " + numbers(4);
        case 11: {
            uint32_t mask = next();
            mask |= uint32_t(next()) << 8;
            mask |= uint32_t(next() & 0x1f) << 16;
            return "M, " + std::to_string(mask) + ", " + number();
        }
        case 12: case 13: return "O, " + numbers(3);
        case 14: case 15: return "D, " + numbers(4);
        case 16: return "R, " + numbers(2);
        case 17: return "X, " + number();
        case 18: return "S, " + numbers(3);
        default:
            if (depth >= 3) return "P";
            const std::string kind = number();
            return "N, " + kind + ", function(...) pcall(" + operation(depth + 1) + ") end";
        }
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two frames: a touch, then a button; update and draw run in each, with the frame tick.
    static const uint8_t EVENTS[] = {1, 100, 100, 0, 0, 0, 2, 0, 0, 0, 0, 0};
    const std::string program = Generator(data, size).program();
    // The script an input stands for, written to the file KELVO_FUZZ_SHOW_SCRIPT names, to
    // reproduce a finding with kelvo_run alone.
    static const char* const show = getenv("KELVO_FUZZ_SHOW_SCRIPT");
    if (show) std::ofstream(show, std::ios::binary) << program;
    run_script_game(program, EVENTS, sizeof EVENTS);
    return 0;
}
