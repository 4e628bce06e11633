#pragma once
// Scripts that would keep the emulator busy for good without the time budget, each with the
// error lines a run logs: load (top level), init, one TOUCH_DOWN update, one draw, then the
// state's close. "S" stands for the script's path.
//
// Each row names the step it stalls in. What a row builds to stall on (long strings, tables)
// is built in an earlier step, so that a test can give the steps before the stall all the
// time they need and the stall a short budget: the legitimate work never races a budget.
#include <string>
#include <vector>

enum class RunStep { load, init, update, draw, close };

struct StallingScript {
    const char* label;
    RunStep stalls_in;
    const char* source;
    std::vector<std::string> errors;
};

inline std::string time_error(const char* phase, int line) {
    return std::string("LuaGame Error [") + phase + "]: [string \"S\"]:" + std::to_string(line) +
           ": script ran longer than 1 second";
}

inline const std::vector<StallingScript>& stalling_scripts() {
    static const std::vector<StallingScript> rows = {
        {"loop_top_level", RunStep::load, "while true do end", {time_error("execute script", 1)}},
        {"pattern_backtracking_init", RunStep::init,
         "function init() string.rep('a', 40):find(string.rep('a-', 40) .. 'b') end",
         {time_error("init", 1)}},
        {"table_move_update", RunStep::update, "function update() table.move({}, 1, 0x3fffffff, 2) end",
         {time_error("update", 1)}},
        {"finalizer_in_draw", RunStep::draw,
         "function draw() setmetatable({}, {__gc = function() while true do end end})\n"
         "collectgarbage() end",
         {time_error("__gc", 1), time_error("draw", 2)}},
        {"finalizer_at_close", RunStep::close, "setmetatable({}, {__gc = function() while true do end end})",
         {time_error("__gc", 1)}},
        // Three finalizers that never end cost one budget: the first takes it all.
        {"finalizers_at_close_end_within_one_budget", RunStep::close,
         "keep = {} for i = 1, 3 do keep[i] = setmetatable({}, {__gc = function()\n"
         "  while true do end end}) end",
         {time_error("__gc", 2)}},
        {"finalizer_resumes_old_coroutine_at_close", RunStep::close,
         "co = coroutine.create(function() while true do end end)\n"
         "setmetatable({}, {__gc = function() coroutine.resume(co) while true do end end})",
         {time_error("__gc", 2)}},
        {"gmatch_update", RunStep::update,
         "function update() for _ in string.rep('a', 40):gmatch(string.rep('a-', 40) .. 'b') do end end",
         {time_error("update", 1)}},
        {"gsub_draw", RunStep::draw, "function draw() string.rep('a', 40):gsub(string.rep('a-', 40) .. 'b', '') end",
         {time_error("draw", 1)}},
        {"match_bracket_class_update", RunStep::update,
         "function init() s, class = string.rep('a', 1 << 16), '[' .. string.rep('b', 1 << 16) .. ']' end\n"
         "function update() s:match(class) end",
         {time_error("update", 2)}},
        {"balance_update", RunStep::update,
         "function init() s = string.rep('(', 1 << 20) end\nfunction update() s:find('%b()') end",
         {time_error("update", 2)}},
        {"plain_find_update", RunStep::update,
         "function init() s, needle = string.rep('a', 1 << 22), string.rep('a', 1 << 20) .. 'b' end\n"
         "function update() s:find(needle, 1, true) end",
         {time_error("update", 2)}},
        {"plain_find_short_needle_update", RunStep::update,
         "function init() s = string.rep('a', 1 << 20) end\n"
         "function update() while true do s:find('ab', 1, true) end end",
         {time_error("update", 2)}},
        {"table_insert_huge_len_update", RunStep::update,
         "function update() table.insert(setmetatable({}, {__len = function() return 0x7ffffffe end}), 1, 0) end",
         {time_error("update", 1)}},
        {"table_remove_huge_len_draw", RunStep::draw,
         "function draw() table.remove(setmetatable({}, {__len = function() return 0x7ffffffe end}), 1) end",
         {time_error("draw", 1)}},
        {"load_huge_source_update", RunStep::update,
         "function init() source = string.rep('x = 1 ', 1 << 22) end\nfunction update() load(source) end",
         {time_error("update", 2)}},
        // A C function as the reader runs no instruction the hook sees, and collectgarbage
        // hands the lexer one digit of an endless numeral a call.
        {"load_c_reader_update", RunStep::update, "function update() load(collectgarbage) end",
         {time_error("update", 1)}},
        // With every element in place the partition never enters its inner loops; C
        // metamethods run no Lua code and store nothing.
        {"table_sort_c_metamethods_update", RunStep::update,
         "function update() table.sort(setmetatable({}, {__len = function() return 0x7ffffffe end,\n"
         "__index = rawlen, __newindex = rawequal})) end",
         {time_error("update", 1)}},
        // A chain of weak-keyed tables, each key reachable only through the previous entry,
        // in an order the collector's convergence meets one entry per round: quadratic work
        // inside one collection step.
        {"ephemeron_chain_update", RunStep::update,
         "function init() local n = 12000 math.randomseed(7) tabs, keys = {}, {}\n"
         "for i = 1, n + 1 do keys[i] = {} tabs[i] = setmetatable({}, {__mode = 'k'}) end\n"
         "local order = {} for i = 1, n do order[i] = tabs[i] end\n"
         "for i = n, 2, -1 do local j = math.random(i) order[i], order[j] = order[j], order[i] end\n"
         "for i = 1, n do order[i][keys[i]] = keys[i + 1] end root = keys[1] keys = nil end\n"
         "function update() collectgarbage() end",
         {time_error("update", 6)}},
        // Single instructions that take long without a step: comparing strings of many zero
        // bytes (one segment each), unpacking through a C __index, skipping continuation bytes.
        {"string_compare_zero_bytes_update", RunStep::update,
         "function init() local z = string.rep('\\0\\0\\0\\0', 1 << 18) a, b = z .. 'a', z .. 'b' end\n"
         "function update() while true do local _ = a < b end end",
         {time_error("update", 2)}},
        {"table_unpack_c_index_draw", RunStep::draw,
         "function draw() local t = setmetatable({}, {__index = rawlen})\n"
         "while true do select('#', table.unpack(t, 1, 999000)) end end",
         {time_error("draw", 2)}},
        {"utf8_codes_continuation_update", RunStep::update,
         "function init() s = 'a' .. string.rep('\\x80\\x80\\x80\\x80', 1 << 18) next_code = utf8.codes(s) end\n"
         "function update() while true do next_code(s, 1) end end",
         {time_error("update", 2)}},
        {"string_rep_empty_returns_at_once", RunStep::draw, "function draw() assert(string.rep('', 0x7fffffff) == '') end",
         {}},
        {"pcall_loop_update", RunStep::update,
         "function update() while true do pcall(function() while true do end end) end end",
         {time_error("update", 1)}},
        {"xpcall_handler_update", RunStep::update,
         "function update() xpcall(function() while true do end end,\n"
         "function() while true do end end) end",
         {time_error("update", 2)}},
        {"xpcall_coroutine_handler_update", RunStep::update,
         "function update() local handler = coroutine.wrap(function() while true do end end)\n"
         "xpcall(function() while true do end end, handler) end",
         {time_error("update", 2)}},
        {"to_be_closed_update", RunStep::update,
         "function update() local x <close> = setmetatable({}, {__close = function()\n"
         "while true do end end}) while true do end end",
         {time_error("update", 2)}},
        {"coroutine_update", RunStep::update, "function update() coroutine.wrap(function() while true do end end)() end",
         {"LuaGame Error [update]: [string \"S\"]:1: [string \"S\"]:1: script ran longer than 1 second"}},
        {"coroutine_from_init_resumed_in_update", RunStep::update,
         "function init() co = coroutine.create(function() while true do end end) end\n"
         "function update() coroutine.resume(co) end",
         {time_error("update", 2)}},
        {"nested_coroutines_draw", RunStep::draw,
         "function draw() coroutine.wrap(function() coroutine.wrap(function()\n"
         "string.rep('a', 40):find(string.rep('a-', 40) .. 'b') end)() end)() end",
         {"LuaGame Error [draw]: [string \"S\"]:2: [string \"S\"]:2: [string \"S\"]:2: script ran "
          "longer than 1 second"}},
        {"closing_dead_coroutine_update", RunStep::update,
         "function update() coroutine.wrap(function() local x <close> = setmetatable({}, {__close =\n"
         "function() while true do end end}) while true do end end)() end",
         {"LuaGame Error [update]: [string \"S\"]:2: [string \"S\"]:2: script ran longer than 1 second"}},
        {"coroutine_close_update", RunStep::update,
         "function update() local co = coroutine.create(function() local x <close> = setmetatable({},\n"
         "{__close = function() while true do end end}) coroutine.yield() end)\n"
         "coroutine.resume(co) coroutine.close(co) end",
         {time_error("update", 3)}},
    };
    return rows;
}
