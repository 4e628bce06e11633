/*
 * Shows a paused Lua thread to a debugger client: its frames, scopes and variables, evaluation in
 * a frame, and finding or setting one variable. A client walks from stack_trace() to scopes() to
 * variables(), and each scope or table on the way gets a numbered reference. The tables behind
 * these numbers are held in one registry table until the StoppedState is destroyed. Evaluations
 * run on a Lua thread of their own, with an _ENV that looks names up in the chosen frame. Some
 * functions leave a table, or a table and a key, on the paused thread's stack for their caller.
 */
#include "debugger/stopped_state.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include "debugger/value_format.h"
#include "lua/script_limits.h"

namespace {

// The frame an evaluation's environment reads; invalid once the evaluation is over (a
// function it made may outlive it, and then sees the globals only).
struct FrameView {
    lua_State* thread;
    int level;
    bool valid;
};

bool is_hidden_name(const char* name) {
    return name[0] == '(';
}

// The number of the innermost local called `name` in the frame, or 0.
int find_local(lua_State* T, lua_Debug* ar, const char* name) {
    // Lua numbers active locals in order of declaration, so the last match is the one that shadows
    // the others. If an outer x is number 1 and an x in an inner block is number 2, the result is
    // 2.
    int found = 0;
    for (int n = 1;; ++n) {
        const char* local = lua_getlocal(T, ar, n);
        if (!local) break;
        lua_pop(T, 1);
        if (strcmp(local, name) == 0) found = n;
    }
    return found;
}

// With the frame's function on T's top: the number of its upvalue `name`, or 0.
int find_upvalue(lua_State* T, const char* name) {
    for (int i = 1;; ++i) {
        const char* up = lua_getupvalue(T, -1, i);
        if (!up) return 0;
        lua_pop(T, 1);
        if (strcmp(up, name) == 0) return i;
    }
}

void push_globals(lua_State* L) {
    // Taken from the registry, so a script that reassigns the variable `_G` changes nothing here.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
}

// "...N" names the N-th vararg; 0 when the rest is not a small whole number.
int vararg_number(const std::string& digits) {
    // Six digits reach 999999 at most, so the sum below cannot overflow an int. "12" gives 12;
    // "1x" and "" give 0, which stands for no vararg.
    if (digits.empty() || digits.size() > 6) return 0;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

FrameView* live_view(lua_State* E) {
    FrameView* view = static_cast<FrameView*>(lua_touserdata(E, lua_upvalueindex(1)));
    return view && view->valid ? view : nullptr;
}

// The __index of the evaluation's _ENV. Names resolve in the order innermost local, upvalue,
// global. Values are first pushed on the paused thread T, since lua_getlocal works there, and then
// moved to E; T must end with the stack it had, so the function pushed for the upvalue search is
// popped on both ways out.
int frame_index(lua_State* E) {
    FrameView* view = live_view(E);
    lua_Debug ar;
    if (view && lua_type(E, 2) == LUA_TSTRING && lua_getstack(view->thread, view->level, &ar)) {
        lua_State* T = view->thread;
        const char* name = lua_tostring(E, 2);
        if (const int n = find_local(T, &ar, name)) {
            lua_getlocal(T, &ar, n);
            lua_xmove(T, E, 1);
            return 1;
        }
        lua_getinfo(T, "f", &ar);
        if (const int i = find_upvalue(T, name)) {
            lua_getupvalue(T, -1, i);
            lua_xmove(T, E, 1);
            lua_pop(T, 1);
            return 1;
        }
        lua_pop(T, 1);
    }
    push_globals(E);
    lua_pushvalue(E, 2);
    lua_gettable(E, -2);
    return 1;
}

// The __newindex counterpart. Lua calls it only for keys the table lacks, and nothing here stores
// into the _ENV table itself, so each assignment arrives here: `x = 5` changes the frame's x, or
// sets a global when the frame has none.
int frame_newindex(lua_State* E) {
    FrameView* view = live_view(E);
    lua_Debug ar;
    if (view && lua_type(E, 2) == LUA_TSTRING && lua_getstack(view->thread, view->level, &ar)) {
        lua_State* T = view->thread;
        const char* name = lua_tostring(E, 2);
        if (const int n = find_local(T, &ar, name)) {
            lua_pushvalue(E, 3);
            lua_xmove(E, T, 1);
            lua_setlocal(T, &ar, n);
            return 0;
        }
        lua_getinfo(T, "f", &ar);
        if (const int i = find_upvalue(T, name)) {
            lua_pushvalue(E, 3);
            lua_xmove(E, T, 1);
            lua_setupvalue(T, -2, i);
            lua_pop(T, 1);
            return 0;
        }
        lua_pop(T, 1);
    }
    push_globals(E);
    lua_pushvalue(E, 2);
    lua_pushvalue(E, 3);
    lua_settable(E, -3);
    return 0;
}

// Compiles `expression` on E as an expression, or else as a statement, with the frame's
// environment; the chunk on top, or false with the error.
bool compile_in_frame(lua_State* E, const std::string& expression, std::string& error) {
    // `x + 1` compiles as "return x + 1". `x = 5` fails that way and is compiled again as it
    // stands. Mode "t" admits source text only, not precompiled chunks.
    const std::string as_expression = "return " + expression;
    if (luaL_loadbufferx(E, as_expression.data(), as_expression.size(), "=(evaluate)", "t") ==
        LUA_OK)
        return true;
    // Not an expression: a statement, or else what is wrong with it as an expression.
    error = lua_tostring(E, -1) ? lua_tostring(E, -1) : "does not compile";
    lua_pop(E, 1);
    if (luaL_loadbufferx(E, expression.data(), expression.size(), "=(evaluate)", "t") == LUA_OK)
        return true;
    lua_pop(E, 1);
    return false;
}

}  // namespace

// Runs `expression` against the frame at `level` of `thread`. On true, `value` holds the formatted
// results joined with ", " and `truth` the truthiness of the first. On false, `value` holds the
// error text. With `keep_table`, a single table result is also pushed on `thread` and `*kept` is
// set; the caller must then pop it.
bool evaluate_in_frame(lua_State* thread, int level, const std::string& expression,
                       std::string& value, bool& truth, bool keep_table, bool* kept) {
    if (kept) *kept = false;
    lua_checkstack(thread, 4);
    lua_State* E = lua_newthread(thread);
    // The reference takes the new thread off the paused one's stack and keeps it from being
    // collected while in use. Each return has to release it.
    const int anchor = luaL_ref(thread, LUA_REGISTRYINDEX);
    FrameView* view = static_cast<FrameView*>(lua_newuserdatauv(E, sizeof(FrameView), 0));
    *view = FrameView{thread, level, true};
    std::string error;
    if (!compile_in_frame(E, expression, error)) {
        value = error;
        // The flag is cleared before the anchor goes, because the view sits on E's stack and may
        // be collected with it.
        view->valid = false;
        luaL_unref(thread, LUA_REGISTRYINDEX, anchor);
        return false;
    }
    // The chunk's one upvalue, _ENV: a table that reads and writes the frame's variables.
    lua_newtable(E);
    lua_newtable(E);
    // E now holds view, chunk, environment and metatable, so -4 is the view. lua_setfield pops
    // each closure, so the same index is right the second time.
    lua_pushvalue(E, -4);
    lua_pushcclosure(E, frame_index, 1);
    lua_setfield(E, -2, "__index");
    lua_pushvalue(E, -4);
    lua_pushcclosure(E, frame_newindex, 1);
    lua_setfield(E, -2, "__newindex");
    lua_setmetatable(E, -2);
    // A freshly loaded chunk has _ENV as upvalue 1; this replaces the globals that loading put
    // there.
    lua_setupvalue(E, -2, 1);
    // The view is at 1 and the chunk at 2, so base is 1. The call replaces chunk and arguments
    // with its results, which start at base + 1.
    const int base = lua_gettop(E) - 1;
    // The frame's varargs are the chunk's own `...`.
    int varargs = 0;
    lua_Debug ar;
    // Negative numbers make lua_getlocal read varargs, -1 being the first. Each is pushed on the
    // paused thread and moved to E at once, so they arrive in order as arguments above the chunk.
    if (lua_getstack(thread, level, &ar))
        for (int n = -1; lua_checkstack(E, 2) && lua_getlocal(thread, &ar, n); --n) {
            lua_xmove(thread, E, 1);
            ++varargs;
        }
    begin_script_call(E);
    const int status = lua_pcall(E, varargs, LUA_MULTRET, 0);
    end_script_call(E);
    // Reset on failure too, since a failed expression may already have stored a closure somewhere.
    view->valid = false;
    bool ok = status == LUA_OK;
    if (!ok) {
        value = lua_tostring(E, -1) ? lua_tostring(E, -1) : "(an error value that is not text)";
        truth = false;
    } else {
        const int results = lua_gettop(E) - base;
        value.clear();
        for (int i = 1; i <= results; ++i) {
            if (i > 1) value += ", ";
            value += format_value(E, base + i);
        }
        if (results == 0) value = "nil";
        truth = results > 0 && lua_toboolean(E, base + 1);
        if (keep_table && results == 1 && lua_type(E, base + 1) == LUA_TTABLE) {
            lua_xmove(E, thread, 1);
            if (kept) *kept = true;
        }
    }
    luaL_unref(thread, LUA_REGISTRYINDEX, anchor);
    return ok;
}

StoppedState::StoppedState(lua_State* thread, int first_level, std::string chunk_name,
                           std::string script_path)
    : thread(thread),
      first_level(first_level),
      chunk_name(std::move(chunk_name)),
      script_path(std::move(script_path)) {
    lua_checkstack(thread, 8);
    // One registry table holds each value a reference needs, so a single unref in the destructor
    // lets them all go. The Lua state must therefore outlive this object.
    lua_newtable(thread);
    values_ref = luaL_ref(thread, LUA_REGISTRYINDEX);
}

StoppedState::~StoppedState() {
    luaL_unref(thread, LUA_REGISTRYINDEX, values_ref);
}

// Frame ids are 1 for the stopped frame and grow outwards: with first_level 2, id 3 is level 4.
// The upper limit is tested before the cast to int, so a huge id cannot wrap into a valid level.
int StoppedState::level_of(int64_t frame_id) const {
    lua_Debug ar;
    if (frame_id < 1 || frame_id > 100000 ||
        !lua_getstack(thread, first_level + int(frame_id) - 1, &ar))
        throw DapError("there is no frame " + std::to_string(frame_id));
    return first_level + int(frame_id) - 1;
}

int StoppedState::line() const {
    lua_Debug ar;
    if (!lua_getstack(thread, first_level, &ar)) return 0;
    lua_getinfo(thread, "l", &ar);
    return ar.currentline;
}

std::string StoppedState::frame_name(int level) const {
    lua_Debug ar;
    lua_getstack(thread, level, &ar);
    lua_getinfo(thread, "Sn", &ar);
    if (strcmp(ar.what, "main") == 0) return "main chunk";
    if (ar.name) return ar.name;
    // Called from the host (a callback): the global that holds the function names it.
    lua_checkstack(thread, 4);
    lua_getinfo(thread, "f", &ar);
    const int function = lua_gettop(thread);
    push_globals(thread);
    std::string name;
    lua_pushnil(thread);
    while (lua_next(thread, -2)) {
        // The type test must come before lua_tostring, which would convert a number key in place
        // and derail lua_next.
        if (lua_rawequal(thread, -1, function) && lua_type(thread, -2) == LUA_TSTRING)
            name = lua_tostring(thread, -2);
        lua_pop(thread, 1);
        if (!name.empty()) {
            lua_pop(thread, 1);
            break;
        }
    }
    lua_settop(thread, function - 1);
    if (!name.empty()) return name;
    if (ar.what[0] == 'C') return "builtin";
    return "function at line " + std::to_string(ar.linedefined);
}

nlohmann::json StoppedState::stack_trace(int64_t start, int64_t levels) const {
    nlohmann::json frames = nlohmann::json::array();
    int total = 0;
    lua_Debug ar;
    while (lua_getstack(thread, first_level + total, &ar)) ++total;
    if (start < 0) start = 0;
    // `levels` of 0 or less means up to the outermost frame. With 10 frames, start 2 and levels 3
    // give indexes 2 to 4, sent as ids 3 to 5, which level_of() accepts. totalFrames stays 10, so
    // the client can tell there are more.
    const int64_t end = levels > 0 ? std::min<int64_t>(total, start + levels) : total;
    for (int64_t i = start; i < end; ++i) {
        const int level = first_level + int(i);
        lua_getstack(thread, level, &ar);
        lua_getinfo(thread, "Sl", &ar);
        nlohmann::json frame = {{"id", i + 1}, {"name", frame_name(level)}};
        if (ar.what[0] == 'C') {
            frame["line"] = 0;
            frame["column"] = 0;
            frame["presentationHint"] = "subtle";
        } else {
            frame["line"] = ar.currentline;
            frame["column"] = 1;
            std::string path;
            // The source is tried in this order: the debugged script under its chunk name, a file
            // name marked with '@', then a string that happens to be a path on disk. If none fits,
            // no path is sent and the name comes from the short source.
            if (ar.source == chunk_name)
                path = script_path;
            else if (ar.source[0] == '@')
                path = ar.source + 1;
            else if (std::filesystem::exists(ar.source))
                path = std::filesystem::absolute(ar.source).string();
            nlohmann::json source = {{"name", std::filesystem::path(path.empty() ? ar.short_src : path).filename().string()}};
            if (!path.empty()) source["path"] = path;
            frame["source"] = source;
        }
        frames.push_back(frame);
    }
    return {{"stackFrames", frames}, {"totalFrames", total}};
}

// The id is the position plus one, so the first is 1 and 0 stays free to mean that a variable has
// no children. Growing the vector may move its elements: a reference into it must not be used
// after this call.
int64_t StoppedState::add_reference(Reference reference) {
    references.push_back(std::move(reference));
    return int64_t(references.size());
}

const StoppedState::Reference& StoppedState::reference_at(int64_t reference) const {
    if (reference < 1 || reference > int64_t(references.size()))
        throw DapError("there is no variable reference " + std::to_string(reference));
    return references[size_t(reference - 1)];
}

void StoppedState::push_slot(int slot) {
    lua_rawgeti(thread, LUA_REGISTRYINDEX, values_ref);
    lua_rawgeti(thread, -1, slot);
    lua_remove(thread, -2);
}

// The index is made absolute first, because the push that follows would shift a negative one.
// Slots are not reused, so a kept value stays alive until the destructor.
int64_t StoppedState::keep_value(int index) {
    index = lua_absindex(thread, index);
    lua_rawgeti(thread, LUA_REGISTRYINDEX, values_ref);
    lua_pushvalue(thread, index);
    lua_rawseti(thread, -2, next_slot);
    lua_pop(thread, 1);
    return next_slot++;
}

nlohmann::json StoppedState::scopes(int64_t frame_id) {
    const int level = level_of(frame_id);
    nlohmann::json scopes = nlohmann::json::array();
    lua_Debug ar;
    lua_getstack(thread, level, &ar);
    lua_getinfo(thread, "S", &ar);
    const bool lua_frame = ar.what[0] != 'C';
    const int64_t locals = add_reference(Reference{Reference::LOCALS, level});
    scopes.push_back({{"name", "Locals"}, {"presentationHint", "locals"},
                      {"variablesReference", locals}, {"expensive", false}});
    if (lua_frame) {
        const int64_t upvalues = add_reference(Reference{Reference::UPVALUES, level});
        scopes.push_back({{"name", "Upvalues"}, {"variablesReference", upvalues},
                          {"expensive", false}});
    }
    lua_checkstack(thread, 4);
    push_globals(thread);
    // The globals are an ordinary TABLE reference with an empty path, so their children are named
    // without a prefix.
    Reference globals{Reference::TABLE, level};
    globals.slot = int(keep_value(-1));
    lua_pop(thread, 1);
    scopes.push_back({{"name", "Globals"}, {"variablesReference", add_reference(globals)},
                      {"expensive", true}});
    return {{"scopes", scopes}};
}

namespace {

// How the client names a child of what `path` names.
std::string child_path(const std::string& path, const std::string& name) {
    // "a" with "b" gives "a.b", "a" with "[1]" gives "a[1]", and an empty path gives the bare
    // name.
    if (path.empty() || name.empty()) return name.empty() ? path : name;
    return name[0] == '[' ? path + name : path + "." + name;
}

}  // namespace

// Describes the value at `index` without popping it. A table also gets a reference of its own, so
// its children can be asked for later; they are not described here, so a table that contains
// itself causes no endless descent.
nlohmann::json StoppedState::variable(const std::string& name, int index, int level,
                                      const std::string& path) {
    index = lua_absindex(thread, index);
    nlohmann::json v = {{"name", name},
                        {"value", format_value(thread, index)},
                        {"type", luaL_typename(thread, index)},
                        {"variablesReference", 0}};
    if (lua_type(thread, index) == LUA_TTABLE) {
        Reference table{Reference::TABLE, level};
        table.slot = int(keep_value(index));
        table.path = path;
        const int64_t id = add_reference(table);
        v["variablesReference"] = id;
        const int64_t entries = list_keys(references[size_t(id - 1)]);
        if (entries >= PAGED_FROM) {
            v["indexedVariables"] = entries;
            v["namedVariables"] = lua_getmetatable(thread, index) ? 1 : 0;
            if (v["namedVariables"] == 1) lua_pop(thread, 1);
        }
    }
    return v;
}

nlohmann::json StoppedState::frame_variables(const Reference& reference) {
    nlohmann::json list = nlohmann::json::array();
    lua_Debug ar;
    if (!lua_getstack(thread, reference.level, &ar)) return list;
    lua_checkstack(thread, 8);
    if (reference.kind == Reference::LOCALS) {
        for (int n = 1;; ++n) {
            const char* name = lua_getlocal(thread, &ar, n);
            if (!name) break;
            if (!is_hidden_name(name)) list.push_back(variable(name, -1, reference.level, name));
            lua_pop(thread, 1);
        }
        for (int n = -1;; --n) {
            const char* name = lua_getlocal(thread, &ar, n);
            if (!name) break;
            // A vararg gets no path, since `...1` is not something a script can write; fields of a
            // table in it are named without a prefix.
            list.push_back(variable("..." + std::to_string(-n), -1, reference.level, ""));
            lua_pop(thread, 1);
        }
        return list;
    }
    lua_getinfo(thread, "f", &ar);
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(thread, -1, i);
        if (!name) break;
        const std::string shown = *name ? name : "?" + std::to_string(i);
        list.push_back(variable(shown, -1, reference.level, shown));
        lua_pop(thread, 1);
    }
    lua_pop(thread, 1);
    return list;
}

namespace {

// The order keys are listed in: whole numbers, then other numbers, then strings, then the
// rest, each by value or text.
struct KeyOrder {
    int kind;
    lua_Number number;
    std::string text;
    int index;

    // Keys 3, "b", 2.5, true, 1 and "a" come out as 1, 3, 2.5, "a", "b", true. `index`, the place
    // in the traversal, settles ties, such as two large integers that become the same lua_Number.
    bool operator<(const KeyOrder& other) const {
        if (kind != other.kind) return kind < other.kind;
        if (number != other.number) return number < other.number;
        if (text != other.text) return text < other.text;
        return index < other.index;
    }
};

}  // namespace

// Sorts the table's keys once and keeps the sorted list in a slot; later calls return the cached
// count. Pages asked for at different times thus agree even if the table changes in between: a key
// added later is not listed.
int64_t StoppedState::list_keys(Reference& reference) {
    if (reference.key_count >= 0) return reference.key_count;
    lua_checkstack(thread, 8);
    push_slot(reference.slot);
    const int table = lua_gettop(thread);
    lua_newtable(thread);
    const int keys = lua_gettop(thread);
    std::vector<KeyOrder> order;
    int count = 0;
    lua_pushnil(thread);
    while (lua_next(thread, table)) {
        lua_pop(thread, 1);
        ++count;
        // lua_next needs the original key back on top, so a copy goes into `keys`, at the number
        // that KeyOrder::index remembers.
        lua_pushvalue(thread, -1);
        lua_rawseti(thread, keys, count);
        KeyOrder key{3, 0, "", count};
        if (lua_type(thread, -1) == LUA_TNUMBER) {
            key.kind = lua_isinteger(thread, -1) ? 0 : 1;
            key.number = lua_tonumber(thread, -1);
        } else if (lua_type(thread, -1) == LUA_TSTRING) {
            key.kind = 2;
            key.text = lua_tostring(thread, -1);
        } else {
            key.text = format_key(thread, -1);
        }
        order.push_back(std::move(key));
    }
    std::sort(order.begin(), order.end());
    lua_createtable(thread, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_rawgeti(thread, keys, order[size_t(i)].index);
        lua_rawseti(thread, -2, i + 1);
    }
    reference.keys_slot = int(keep_value(-1));
    lua_settop(thread, table - 1);
    reference.key_count = count;
    return count;
}

nlohmann::json StoppedState::table_variables(Reference& reference, const std::string& filter,
                                             int64_t start, int64_t count) {
    nlohmann::json list = nlohmann::json::array();
    const int64_t entries = list_keys(reference);
    lua_checkstack(thread, 8);
    push_slot(reference.slot);
    const int table = lua_gettop(thread);
    const int level = reference.level;
    const int keys_slot = reference.keys_slot;  // `reference` may move as references grow
    const std::string path = reference.path;
    const bool paged = entries >= PAGED_FROM;
    // The metatable is an extra row outside `start` and `count`; only the filter "indexed" leaves
    // it out.
    if (filter != "indexed" && lua_getmetatable(thread, table)) {
        list.push_back(variable("[metatable]", -1, level, ""));
        lua_pop(thread, 1);
    }
    // For a paged table the keys count as indexed children, so "named" leaves just the metatable.
    // A smaller table goes on and lists its keys.
    if (filter == "named" && paged) {
        lua_settop(thread, table - 1);
        return list;
    }
    if (start < 0) start = 0;
    if (count <= 0) count = PAGE_LIMIT;
    // With 250 entries, start 200 and count 100 the end is min(250, 300), so 50 rows follow.
    const int64_t end = std::min(entries, start + count);
    push_slot(keys_slot);
    const int keys = lua_gettop(thread);
    for (int64_t i = start; i < end; ++i) {
        lua_rawgeti(thread, keys, lua_Integer(i + 1));
        const std::string name = format_key(thread, -1);
        // A raw read replaces the key on the stack with its value and runs no __index; a key
        // removed since the listing gives nil.
        lua_rawget(thread, table);
        list.push_back(variable(name, -1, level, child_path(path, name)));
        lua_pop(thread, 1);
    }
    lua_settop(thread, table - 1);
    return list;
}

nlohmann::json StoppedState::variables(int64_t reference_id, const std::string& filter,
                                       int64_t start, int64_t count) {
    // Called for its bounds check, which throws. The copy below is needed because listing may add
    // references and move the vector's elements.
    reference_at(reference_id);
    Reference reference = references[size_t(reference_id - 1)];
    nlohmann::json list;
    if (reference.kind == Reference::TABLE) {
        list = table_variables(reference, filter, start, count);
        // Stores the key list found through the copy, or the next page would sort the table again
        // and use another slot.
        references[size_t(reference_id - 1)].keys_slot = reference.keys_slot;
        references[size_t(reference_id - 1)].key_count = reference.key_count;
    } else {
        list = frame_variables(reference);
        // Frame variables are all listed first and cut afterwards: with start 2 and count 3,
        // elements 2 to 4 remain.
        if (start > 0 || count > 0) {
            nlohmann::json page = nlohmann::json::array();
            const int64_t end = count > 0 ? start + count : int64_t(list.size());
            for (int64_t i = std::max<int64_t>(0, start); i < end && i < int64_t(list.size()); ++i)
                page.push_back(list[size_t(i)]);
            list = page;
        }
    }
    return {{"variables", list}};
}

nlohmann::json StoppedState::evaluate(int64_t frame_id, const std::string& expression) {
    const int level = frame_id > 0 ? level_of(frame_id) : first_level;
    std::string value;
    bool truth = false;
    bool kept = false;
    lua_checkstack(thread, 4);
    if (!evaluate_in_frame(thread, level, expression, value, truth, true, &kept))
        throw DapError(value);
    nlohmann::json result = {{"result", value}, {"variablesReference", 0}};
    if (kept) {
        // The expression becomes the path, so field x of the result of `t[1]` is named `t[1].x`.
        // The table is still on the thread's stack from evaluate_in_frame and can be popped once
        // variable() has kept it.
        const nlohmann::json v = variable("", -1, level, expression);
        lua_pop(thread, 1);
        result["variablesReference"] = v["variablesReference"];
        result["type"] = "table";
        if (v.contains("indexedVariables")) result["indexedVariables"] = v["indexedVariables"];
    }
    return result;
}

nlohmann::json StoppedState::set_variable(int64_t reference_id, const std::string& name,
                                          const std::string& value_text) {
    const Reference reference = reference_at(reference_id);
    lua_checkstack(thread, 8);
    // The new value: an expression read in the scope's frame, returned in a table so that
    // the value itself can be held.
    bool truth = false;
    bool kept = false;
    std::string error;
    // The parentheses cut a call to its first result, and the braces give a table even when the
    // value is nil or a number, so there is something to keep. `5` is read as "{(5)}".
    if (!evaluate_in_frame(thread, reference.level, "{(" + value_text + ")}", error, truth, true,
                           &kept))
        throw DapError(error);
    if (!kept) throw DapError("the value could not be read");
    lua_rawgeti(thread, -1, 1);
    lua_remove(thread, -2);
    const int value = lua_gettop(thread);
    lua_Debug ar;
    bool done = false;
    if (reference.kind == Reference::LOCALS && lua_getstack(thread, reference.level, &ar)) {
        int n = 0;
        // "...2" becomes -2; a malformed number becomes 0 and ends in the error below.
        if (name.rfind("...", 0) == 0)
            n = -vararg_number(name.substr(3));
        else
            n = find_local(thread, &ar, name.c_str());
        if (n != 0) {
            lua_pushvalue(thread, value);
            done = lua_setlocal(thread, &ar, n) != nullptr;
            // lua_setlocal pops the value only when it succeeds.
            if (!done) lua_pop(thread, 1);
        }
    } else if (reference.kind == Reference::UPVALUES &&
               lua_getstack(thread, reference.level, &ar)) {
        lua_getinfo(thread, "f", &ar);
        if (const int i = find_upvalue(thread, name.c_str())) {
            lua_pushvalue(thread, value);
            done = lua_setupvalue(thread, -2, i) != nullptr;
        }
        lua_pop(thread, 1);
    } else if (reference.kind == Reference::TABLE) {
        push_slot(reference.slot);
        const int table = lua_gettop(thread);
        lua_pushnil(thread);
        while (lua_next(thread, table)) {
            lua_pop(thread, 1);
            // The name is compared with the text the listing showed, which leads back to the real
            // key whether it is a string, a number or something else. Only an existing key can be
            // set, and the write is raw.
            if (format_key(thread, -1) == name) {
                lua_pushvalue(thread, value);
                lua_rawset(thread, table);
                done = true;
                break;
            }
        }
        lua_settop(thread, table - 1);
    }
    if (!done) {
        lua_settop(thread, value - 1);
        throw DapError("there is no variable '" + name + "' here");
    }
    nlohmann::json v = variable(name, value, reference.level, child_path(reference.path, name));
    lua_settop(thread, value - 1);
    nlohmann::json result = {{"value", v["value"]}, {"type", v["type"]},
                             {"variablesReference", v["variablesReference"]}};
    if (v.contains("indexedVariables")) result["indexedVariables"] = v["indexedVariables"];
    return result;
}

// Finds the place that a reference and a name stand for, and reports failure through `why` instead
// of throwing. For a field found, the table and its key stay on the thread's stack and the caller
// must take them off; locals and upvalues are given by number and leave nothing there.
bool StoppedState::locate(int64_t reference_id, const std::string& name, VariablePlace& place,
                          std::string& why) {
    if (reference_id < 1 || reference_id > int64_t(references.size())) {
        why = "there is no variable reference " + std::to_string(reference_id) +
              " (references last until the script goes on)";
        return false;
    }
    const Reference reference = references[size_t(reference_id - 1)];
    place = VariablePlace{};
    place.name = child_path(reference.path, name);
    place.level = reference.level;
    lua_checkstack(thread, 8);
    lua_Debug ar;
    if (reference.kind == Reference::LOCALS) {
        if (!lua_getstack(thread, reference.level, &ar)) {
            why = "that frame is gone";
            return false;
        }
        if (name.rfind("...", 0) == 0) {
            why = "a vararg is not a variable the script can set";
            return false;
        }
        place.kind = VariablePlace::LOCAL;
        place.number = find_local(thread, &ar, name.c_str());
        if (place.number == 0) why = "there is no local '" + name + "' in this frame";
        return place.number != 0;
    }
    if (reference.kind == Reference::UPVALUES) {
        if (!lua_getstack(thread, reference.level, &ar)) {
            why = "that frame is gone";
            return false;
        }
        lua_getinfo(thread, "f", &ar);
        place.kind = VariablePlace::UPVALUE;
        place.number = find_upvalue(thread, name.c_str());
        lua_pop(thread, 1);
        if (place.number == 0) why = "there is no upvalue '" + name + "' in this frame";
        return place.number != 0;
    }
    if (name == "[metatable]") {
        why = "a metatable is not a field: watch one of its fields";
        return false;
    }
    place.kind = VariablePlace::FIELD;
    push_slot(reference.slot);
    const int table = lua_gettop(thread);
    lua_pushnil(thread);
    while (lua_next(thread, table)) {
        lua_pop(thread, 1);
        if (format_key(thread, -1) == name) return true;  // the table and the key stay
    }
    lua_settop(thread, table - 1);
    why = "there is no field " + name + " in this table";
    return false;
}

namespace {

// A name, then .name, [integer] or [quoted string] steps: the keys, as Lua values to push.
struct PathStep {
    bool integer = false;
    lua_Integer number = 0;
    std::string text;
};

// `a.b[1]["x y"]` gives the steps a, b, integer 1 and "x y". Spaces between steps, calls and
// computed indexes are refused, so no script code runs to find a variable. On false, `steps` may
// be partly filled.
bool parse_variable_path(const std::string& text, std::vector<PathStep>& steps) {
    size_t at = 0;
    const auto name = [&](std::string& out) {
        const size_t start = at;
        while (at < text.size() && (isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
            ++at;
        out = text.substr(start, at - start);
        return is_lua_name(out);
    };
    PathStep first;
    if (!name(first.text)) return false;
    steps.push_back(first);
    while (at < text.size()) {
        PathStep step;
        if (text[at] == '.') {
            ++at;
            if (!name(step.text)) return false;
        } else if (text[at] == '[') {
            ++at;
            if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
                const char quote = text[at++];
                const size_t close = text.find(quote, at);
                if (close == std::string::npos) return false;
                step.text = text.substr(at, close - at);
                // Escapes are not decoded here, so a key written with a backslash would be taken
                // for a different one.
                if (step.text.find('\\') != std::string::npos) return false;
                at = close + 1;
            } else {
                const size_t start = at;
                if (at < text.size() && text[at] == '-') ++at;
                while (at < text.size() && isdigit(static_cast<unsigned char>(text[at]))) ++at;
                const std::string digits = text.substr(start, at - start);
                // Ten characters, sign included, cannot overflow std::stoll.
                if (digits.empty() || digits == "-" || digits.size() > 10) return false;
                step.integer = true;
                step.number = lua_Integer(std::stoll(digits));
            }
            if (at >= text.size() || text[at] != ']') return false;
            ++at;
        } else {
            return false;
        }
        steps.push_back(step);
    }
    return true;
}

}  // namespace

// Does the work of locate() for a typed path, with the same rule for the stack. A global by itself
// is a FIELD too, of the globals table. An unknown frame id throws from level_of(); the other
// failures return false with `why`.
bool StoppedState::locate_expression(int64_t frame_id, const std::string& expression,
                                     VariablePlace& place, std::string& why) {
    std::string text = expression;
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
    std::vector<PathStep> steps;
    if (!parse_variable_path(text, steps)) {
        why = "'" + expression + "' is not a variable: give a name, or a field of one such as "
              "a.b, a[1] or a[\"b\"]";
        return false;
    }
    const int level = frame_id > 0 ? level_of(frame_id) : first_level;
    place = VariablePlace{};
    place.name = text;
    place.level = level;
    lua_checkstack(thread, 8);
    lua_Debug ar;
    if (!lua_getstack(thread, level, &ar)) {
        why = "that frame is gone";
        return false;
    }
    const std::string& root = steps[0].text;
    // The root: a local, an upvalue, or a global, as the frame's code reads it.
    const int local = find_local(thread, &ar, root.c_str());
    lua_getinfo(thread, "f", &ar);
    const int upvalue = local ? 0 : find_upvalue(thread, root.c_str());
    if (steps.size() == 1 && (local || upvalue)) {
        lua_pop(thread, 1);
        place.kind = local ? VariablePlace::LOCAL : VariablePlace::UPVALUE;
        place.number = local ? local : upvalue;
        return true;
    }
    // The height below the function that lua_getinfo pushed; going back to it undoes everything on
    // failure.
    const int base = lua_gettop(thread) - 1;
    if (local) {
        lua_getlocal(thread, &ar, local);
    } else if (upvalue) {
        lua_getupvalue(thread, -1, upvalue);
    } else {
        push_globals(thread);
        lua_pushlstring(thread, root.data(), root.size());
        // A global alone keeps its table and key on the stack, as the field to locate; with more
        // steps, its value is read as the first table on the way.
        if (steps.size() > 1) lua_rawget(thread, -2);
    }
    // The tables on the way, read raw; the last step's key stays with its table.
    for (size_t i = 1; i < steps.size(); ++i) {
        // Tested before each step, the last included, so the key always ends up above a table. The
        // last key is not looked up, so a field that does not exist yet can be located.
        if (lua_type(thread, -1) != LUA_TTABLE) {
            lua_settop(thread, base);
            why = "'" + text + "' is not a field of a table";
            return false;
        }
        if (steps[i].integer)
            lua_pushinteger(thread, steps[i].number);
        else
            lua_pushlstring(thread, steps[i].text.data(), steps[i].text.size());
        if (i + 1 < steps.size()) {
            lua_rawget(thread, -2);
        }
    }
    // For `a.b[1]` with a local `a`, the stack above base is function, a, a.b, 1. Rotating by 2
    // gives a.b, 1, function, a, and the cut leaves a.b and 1.
    place.kind = VariablePlace::FIELD;
    // The table and the key on top, the rest under them goes.
    lua_rotate(thread, base + 1, 2);
    lua_settop(thread, base + 2);
    return true;
}
