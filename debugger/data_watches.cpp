/*
 * Follows chosen variables of a Lua run (table fields, upvalues, locals) and reports when their
 * values change. A target names its variable by things a replay repeats: the ordinal of the object
 * made, the tick of the call, or a path of keys from the globals. attach gives a state its anchor
 * tables, then place_host_holders, made, entered or place_now turn waiting watches into active
 * ones. Writes into a table are only flagged by written; look and returned do the comparing,
 * formatting and reporting. Raw pointers into the interpreter are kept, so detach must run before
 * the state closes.
 */
#include "debugger/data_watches.h"

#include <cstring>
#include <deque>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
// Watching reads the interpreter's own structures: values are compared and kept without a
// call that could allocate or run code, which the interpreter's reports forbid.
#include "ldbgmark.h"
#include "ldebug.h"
#include "lfunc.h"
#include "lgc.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
}

#include "debugger/value_format.h"

namespace {

// How deep the host's tables are looked for from the globals (game.vars is two keys down).
constexpr int HOST_DEPTH = 3;

// Null stands for "not a function of a script": no call at all, or a C function. Callers test for
// it before they compare prototypes or read a pc.
const Proto* proto_of(const CallInfo* ci) {
    if (!ci || !isLua(ci)) return nullptr;
    const TValue* function = s2v(ci->func);
    return ttisLclosure(function) ? clLvalue(function)->p : nullptr;
}

// savedpc points at the instruction after the running one, and pcRel takes that one off again. The
// call must be a Lua one, since a C call keeps other data in the same union.
int current_pc(const CallInfo* ci) {
    return pcRel(ci->u.l.savedpc, ci_func(ci)->p);
}

// Whether two values are the same one: numbers bit for bit (a NaN stays itself), objects by
// identity, as a write that leaves it alone would.
bool same_value(const TValue* a, const TValue* b) {
    // Lua has several kinds of nil (a plain one, an empty slot, an absent key) with different
    // tags. Without this test a cleared anchor and a missing field would count as a change.
    if (ttisnil(a) && ttisnil(b)) return true;
    // The tag includes the variant, so the integer 1 and the float 1.0 are different values here
    // although Lua's == calls them equal.
    if (ttypetag(a) != ttypetag(b)) return false;
    switch (ttypetag(a)) {
    case LUA_VFALSE:
    case LUA_VTRUE:
        return true;
    case LUA_VNUMINT:
        return ivalue(a) == ivalue(b);
    case LUA_VNUMFLT: {
        const lua_Number x = fltvalue(a), y = fltvalue(b);
        // Comparing with == would make a NaN differ from itself at every look. The price is that
        // 0.0 and -0.0 count as different.
        return memcmp(&x, &y, sizeof x) == 0;
    }
    case LUA_VLIGHTUSERDATA:
        return pvalue(a) == pvalue(b);
    case LUA_VLCF:
        return fvalue(a) == fvalue(b);
    default:
        // Short strings are interned, so equal ones share one object. Two long strings with the
        // same text can be separate objects and then count as different.
        return iscollectable(a) && gcvalue(a) == gcvalue(b);
    }
}

Table* table_of(void* anchor) {
    return static_cast<Table*>(anchor);
}

// A slot of an anchor table's array, which was made large enough and never grows.
TValue* anchor_slot(void* anchor, int index) {
    // Anchor indices count from 1 as in Lua, and nothing checks them here: they must lie in 1 to
    // MOST for holders and 1 to 2 * MOST for values.
    return &table_of(anchor)->array[index - 1];
}

// Stores without allocating, as the slot exists already. The barrier is needed because the
// collector may have finished with the anchor table in this cycle; a new value put there
// unannounced could be freed while the slot still points at it.
void set_anchor(lua_State* L, void* anchor, int index, const TValue* value) {
    TValue* slot = anchor_slot(anchor, index);
    setobj(L, slot, value);
    luaC_barrierback(L, obj2gco(table_of(anchor)), value);
}

// Needs no state and no barrier, because nil is nothing the collector has to follow.
void clear_anchor(void* anchor, int index) {
    setnilvalue(anchor_slot(anchor, index));
}

// Copies the key out of the state, so that it outlives the run. The type is tested before
// lua_tolstring is called, which would otherwise turn a number on the stack into a string in place
// and upset a lua_next that is using it as its key.
bool key_of(lua_State* L, int index, FieldKey& key) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        key.type = FieldKey::STRING;
        key.text.assign(text, length);
        return true;
    }
    case LUA_TNUMBER:
        if (lua_isinteger(L, index)) {
            key.type = FieldKey::INTEGER;
            key.integer = lua_tointeger(L, index);
        } else {
            key.type = FieldKey::FLOAT;
            key.number = lua_tonumber(L, index);
        }
        return true;
    case LUA_TBOOLEAN:
        key.type = FieldKey::BOOLEAN;
        key.boolean = lua_toboolean(L, index);
        return true;
    default:
        return false;
    }
}

// The reverse of key_of: pushes exactly one value, which the caller has to pop or consume.
void push_key(lua_State* L, const FieldKey& key) {
    switch (key.type) {
    case FieldKey::STRING: lua_pushlstring(L, key.text.data(), key.text.size()); break;
    case FieldKey::INTEGER: lua_pushinteger(L, lua_Integer(key.integer)); break;
    case FieldKey::FLOAT: lua_pushnumber(L, lua_Number(key.number)); break;
    case FieldKey::BOOLEAN: lua_pushboolean(L, key.boolean); break;
    }
}

// The local `number` (as lua_getlocal counts the active ones at `pc`): its place in the
// function's list, or -1.
int local_index(const Proto* p, int number, int pc) {
    // The list is ordered by startpc, so the loop can stop at the first local that starts later.
    // With a alive in [1,10), b in [3,5) and c in [6,10), number 2 at pc 7 counts a, passes over b
    // and returns 2, the place of c.
    for (int i = 0; i < p->sizelocvars && p->locvars[i].startpc <= pc; ++i) {
        if (pc < p->locvars[i].endpc && --number == 0) return i;
    }
    return -1;
}

}  // namespace

// Just the member that the type selects is compared; the others may hold anything. An integer key
// and a float key are never equal, whatever their numbers.
bool FieldKey::operator==(const FieldKey& other) const {
    if (type != other.type) return false;
    switch (type) {
    case STRING: return text == other.text;
    case INTEGER: return integer == other.integer;
    case FLOAT: return memcmp(&number, &other.number, sizeof number) == 0;
    case BOOLEAN: return boolean == other.boolean;
    }
    return false;
}

// Tells whether a running watch can go on serving a new breakpoint, so it leaves out what does not
// identify the variable, such as the shown name. An upvalue needs no function number, as the
// ordinal of its closure already settles it.
bool WatchTarget::same_variable(const WatchTarget& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case FIELD:
        return holder == other.holder && made == other.made && path == other.path &&
               key == other.key;
    case UPVALUE:
        return made == other.made && upvalue == other.upvalue;
    case LOCAL:
        return call == other.call && function == other.function && local == other.local;
    }
    return false;
}

// One breakpoint and how far its variable has been found. It goes from WAITING to ACTIVE when its
// holder turns up and to ENDED when it is released or its call is over; detach puts it back to
// WAITING for the next state.
struct DataWatches::Watch {
    DataBreakpoint breakpoint;
    enum State { WAITING, ACTIVE, ENDED } state = WAITING;
    // Slots count from 1, and 0 means none. Slot 3 uses holders[3], values[5] for the value seen
    // last and values[6] for the string key of a field.
    int slot = 0;                  // holders[slot], values[2 slot - 1] (seen), values[2 slot]
    void* holder = nullptr;        // FIELD: the Table; UPVALUE: the LClosure
    lua_State* thread = nullptr;   // LOCAL: its call
    CallInfo* ci = nullptr;
    int startpc = 0;
    int endpc = 0;
    bool seen = false;             // the value seen last is kept
    bool written = false;          // FIELD: a write changed it; the next line tells
    int64_t hits = 0;
    // Functions whose code can set this upvalue or local, worked out by find_writers. Their lines
    // and returns are when the value is compared; a field has none, as writes into its table are
    // flagged instead.
    std::set<const Proto*> writers;
};

// Both are defined here, below Watch, because building and destroying the list of watches needs
// the complete type.
DataWatches::DataWatches() = default;
DataWatches::~DataWatches() = default;

void DataWatches::attach(lua_State* L) {
    detach();
    state = L;
    lua_checkstack(L, 4);
    // Anchors with room for every watch from the start: the interpreter's reports fill them
    // without allocating.
    lua_createtable(L, MOST, 0);
    // Weak values: a watch must not keep its table, closure or thread alive, or watching would
    // change what the script sees of the collector. An object that is gone leaves nil in its slot,
    // which read and holds_table test for.
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    // The bare address stays good because the registry reference taken next keeps the table alive
    // and Lua's collector does not move objects.
    holders = const_cast<void*>(lua_topointer(L, -1));
    holders_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // This one is strong on purpose. If the value seen last could be collected, a new object might
    // get its address and pass for the same value in same_value.
    lua_createtable(L, 2 * MOST, 0);
    values = const_cast<void*>(lua_topointer(L, -1));
    values_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // The third table, for the objects name_variable meets, is weak too. It may grow, so it is
    // written through the Lua API and not through anchor_slot.
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    named_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    named_calls.clear();
    // Pointers, state and writers belong to the state that was left, so they start again. The
    // breakpoint, its slot and its hits carry over; writers are filled again when know_functions
    // is called.
    for (Watch& watch : watches) {
        const int slot = watch.slot;
        const int64_t hits = watch.hits;
        const DataBreakpoint breakpoint = watch.breakpoint;
        watch = Watch{};
        watch.breakpoint = breakpoint;
        watch.slot = slot;
        watch.hits = hits;
    }
    made_order.clear();
    calls.clear();
    host_tables.clear();
    if (recording) {
        // The tables the host made, by the first keys that lead to them from the globals.
        std::deque<std::pair<int, std::vector<FieldKey>>> queue;
        // A breadth-first walk, so each table gets one of its shortest paths: {} for the globals,
        // {game} for game, {game, vars} for game.vars. Only name_variable needs these paths, which
        // is why they are collected just when recording.
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        host_tables[lua_topointer(L, -1)] = {};
        // The queue holds registry references, not stack positions. Each is given back as soon as
        // its table is on the stack again, so none are left over after the walk.
        queue.push_back({luaL_ref(L, LUA_REGISTRYINDEX), {}});
        while (!queue.empty()) {
            auto [ref, path] = queue.front();
            queue.pop_front();
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                FieldKey key;
                // A table is entered in host_tables before its own keys are walked, so a cycle
                // such as _G._G ends at once. The depth test lets a path grow to HOST_DEPTH keys
                // and no further.
                if (lua_type(L, -1) == LUA_TTABLE && lua_type(L, -2) == LUA_TSTRING &&
                    !host_tables.count(lua_topointer(L, -1)) && int(path.size()) < HOST_DEPTH &&
                    key_of(L, -2, key)) {
                    std::vector<FieldKey> longer = path;
                    longer.push_back(key);
                    host_tables[lua_topointer(L, -1)] = longer;
                    lua_pushvalue(L, -1);
                    queue.push_back({luaL_ref(L, LUA_REGISTRYINDEX), longer});
                }
                // Takes off the value and leaves the key, which lua_next needs to go on.
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    place_host_holders();
}

// attach keeps the counts, so a run that should count from zero needs this call as well.
void DataWatches::begin_run() {
    for (Watch& watch : watches) watch.hits = 0;
}

void DataWatches::detach() {
    // The marks come off first, since holds_table needs the state and the holders table to tell
    // which tables still exist. Only then are the references given back, and the state must still
    // be open for both.
    if (state) {
        for (Watch& watch : watches)
            if (holds_table(watch)) mark_table(watch.holder, false);
        luaL_unref(state, LUA_REGISTRYINDEX, holders_ref);
        luaL_unref(state, LUA_REGISTRYINDEX, values_ref);
        luaL_unref(state, LUA_REGISTRYINDEX, named_ref);
    }
    state = nullptr;
    holders = values = nullptr;
    functions.clear();
    line_functions.clear();
    call_functions.clear();
    fields_written = false;
    // Ended watches wait again too, so a local whose call returned in this run can be found in the
    // next one. Breakpoints and slots are left as they are.
    for (Watch& watch : watches) {
        watch.state = Watch::WAITING;
        watch.holder = nullptr;
        watch.thread = nullptr;
        watch.ci = nullptr;
    }
}

// Finds the holders that exist without the script: the globals and tables reached by a path. A
// watch whose path leads nowhere stays WAITING and is tried again at the next attach or set.
void DataWatches::place_host_holders() {
    if (!state) return;
    lua_State* L = state;
    for (Watch& watch : watches) {
        const WatchTarget& target = watch.breakpoint.target;
        if (watch.state != Watch::WAITING || target.kind != WatchTarget::FIELD ||
            target.holder == WatchTarget::MADE)
            continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        bool found = true;
        for (const FieldKey& key : target.path) {
            push_key(L, key);
            // Each step swaps the table on top for the one under the key, so exactly one value
            // remains whether the path holds or breaks off; the single pop at the end relies on
            // that. Raw access keeps metamethods from running.
            found = lua_rawget(L, -2) == LUA_TTABLE;
            lua_remove(L, -2);
            if (!found) break;
        }
        if (found) {
            hold(watch, const_cast<void*>(lua_topointer(L, -1)), true);
            // Made before the script ran: what the field holds now is where it starts.
            push_key(L, target.key);
            lua_rawget(L, -2);
            // hold has just cleared this slot, which reads as nil. Without the present value, a
            // field that holds 5 and is set to 6 would be reported as going from nil to 6.
            set_anchor(L, values, 2 * watch.slot - 1, s2v(L->top - 1));
            watch.seen = true;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

// A target's function number is an index into this list, so the list must have the same order in
// every run for a target to keep its meaning.
void DataWatches::know_functions(const std::vector<const Proto*>& list) {
    functions = list;
    find_writers();
}

// Gives the lowest slot no watch uses, or 0 when all are taken. set cannot run into 0, as it turns
// down lists longer than MOST.
int DataWatches::free_slot() const {
    for (int slot = 1; slot <= MOST; ++slot) {
        bool used = false;
        for (const Watch& watch : watches) used |= watch.slot == slot;
        if (!used) return slot;
    }
    return 0;
}

// Replaces the whole list of breakpoints. A watch on the same variable keeps its slot, state, seen
// value and hits, and just takes over the new breakpoint's details. A list that is too long is
// refused before anything is changed.
bool DataWatches::set(std::vector<DataBreakpoint> breakpoints) {
    if (int(breakpoints.size()) > MOST) return false;
    wanted = breakpoints;
    std::vector<Watch> kept;
    std::vector<bool> used(watches.size(), false);
    std::vector<DataBreakpoint> fresh;
    for (DataBreakpoint& breakpoint : breakpoints) {
        bool found = false;
        for (size_t i = 0; i < watches.size() && !found; ++i) {
            // The used flag lets two breakpoints on one variable each take their own watch, and
            // keeps the comparison off entries that were already moved from.
            if (used[i] || !watches[i].breakpoint.target.same_variable(breakpoint.target)) continue;
            used[i] = found = true;
            kept.push_back(std::move(watches[i]));
            kept.back().breakpoint = breakpoint;
        }
        if (!found) fresh.push_back(breakpoint);
    }
    // This has to happen before the list is replaced. Moving a watch copies its plain pointers and
    // state, so release can still see here that a kept watch shares the table and leaves the mark
    // on.
    for (size_t i = 0; i < watches.size(); ++i)
        if (!used[i]) release(watches[i]);
    watches = std::move(kept);
    for (const DataBreakpoint& breakpoint : fresh) {
        Watch watch;
        watch.breakpoint = breakpoint;
        watch.slot = free_slot();
        // Added before the next round, because free_slot looks through this list. With slots 1 and
        // 3 kept, two new watches get 2 and 4.
        watches.push_back(std::move(watch));
    }
    place_host_holders();
    find_writers();
    return true;
}

void DataWatches::release(Watch& watch) {
    // Asked before the anchors are cleared below, since the answer is read from them.
    const bool table = holds_table(watch);
    if (table) {
        bool other = false;
        // Several watches can share one table, which has a single mark. It comes off with the last
        // active watch; a watch released earlier in the same pass no longer counts, as its holder
        // is null by then.
        for (const Watch& w : watches)
            other |= &w != &watch && w.holder == watch.holder && w.state == Watch::ACTIVE;
        if (!other) mark_table(watch.holder, false);
    }
    if (state && watch.slot) {
        clear_anchor(holders, watch.slot);
        clear_anchor(values, 2 * watch.slot - 1);
        clear_anchor(values, 2 * watch.slot);
    }
    watch.holder = nullptr;
    watch.state = Watch::ENDED;
}

bool DataWatches::holds_table(const Watch& watch) const {
    // A table the collector took is not touched again (its memory may be another object's).
    return state && watch.holder && watch.state == Watch::ACTIVE &&
           watch.breakpoint.target.kind == WatchTarget::FIELD &&
           ttistable(anchor_slot(holders, watch.slot)) &&
           hvalue(anchor_slot(holders, watch.slot)) == watch.holder;
}

// The mark shares a byte with the collector's own bits, so that one bit is changed and the rest
// are left alone.
void DataWatches::mark_table(void* table, bool on) {
    Table* t = table_of(table);
    if (on)
        t->marked |= LUAI_DEBUGMARK;
    else
        t->marked &= lu_byte(~LUAI_DEBUGMARK);
}

// Makes a watch ACTIVE on an object that has been found. Making a string key allocates, so for
// such a field made does these steps itself and leaves the key to compare.
void DataWatches::hold(Watch& watch, void* object, bool table) {
    lua_State* L = state;
    TValue value;
    if (table) {
        sethvalue(L, &value, table_of(object));
    } else {
        setclLvalue(L, &value, static_cast<LClosure*>(object));
    }
    set_anchor(L, holders, watch.slot, &value);
    clear_anchor(values, 2 * watch.slot - 1);
    watch.holder = object;
    watch.state = Watch::ACTIVE;
    const WatchTarget& target = watch.breakpoint.target;
    if (target.kind == WatchTarget::FIELD) {
        // A string key is kept as a string of the state, to look the field up with.
        if (target.key.type == FieldKey::STRING) {
            TString* key = luaS_newlstr(L, target.key.text.data(), target.key.text.size());
            TValue key_value;
            setsvalue(L, &key_value, key);
            // The new string is anchored at once; nothing else refers to it, and a collection
            // could take it.
            set_anchor(L, values, 2 * watch.slot, &key_value);
        }
        mark_table(object, true);
        // A table made just now holds nothing yet.
        watch.seen = true;
    }
}

// Takes the present values as already seen, so changes made up to here are not reported. Watches
// with nothing to read now keep the value they had.
void DataWatches::resync() {
    if (!state) return;
    for (Watch& watch : watches) {
        const TValue* value = nullptr;
        if (!read(watch, &value) || !value) continue;
        set_anchor(state, values, 2 * watch.slot - 1, value);
        watch.seen = true;
        watch.written = false;
    }
    fields_written = false;
}

// Tells whether ordinals still matter to a watch. With a target made 57th the answer is true after
// 40 objects and false from the 57th on. Locals are found by their call's tick and do not count.
bool DataWatches::waiting_for_made(uint64_t made_so_far) const {
    for (const Watch& watch : watches)
        if (watch.state == Watch::WAITING && watch.breakpoint.target.kind != WatchTarget::LOCAL &&
            watch.breakpoint.target.holder == WatchTarget::MADE &&
            watch.breakpoint.target.made > made_so_far)
            return true;
    return false;
}

// Receives each new object with its ordinal, the number by which a replay finds it again.
void DataWatches::made(lua_State* L, void* object, uint64_t ordinal) {
    (void)L;
    // Memory is reused, so a later object can have the address of a dead one; overwriting the
    // entry keeps the ordinal of the newest.
    if (recording) made_order[object] = ordinal;
    for (Watch& watch : watches) {
        const WatchTarget& target = watch.breakpoint.target;
        if (watch.state != Watch::WAITING || target.kind == WatchTarget::LOCAL ||
            target.holder != WatchTarget::MADE || target.made != ordinal)
            continue;
        const bool table = static_cast<GCObject*>(object)->tt == LUA_VTABLE;
        // Ordinals number tables and closures alike. If the run went another way, the number may
        // belong to the wrong kind, and hold would then cast it wrongly.
        if (table != (target.kind == WatchTarget::FIELD)) continue;
        // The key of a string field is made once the table is complete (at the next look).
        if (table && target.key.type == FieldKey::STRING) {
            watch.holder = object;
            TValue value;
            sethvalue(L, &value, table_of(object));
            set_anchor(L, holders, watch.slot, &value);
            clear_anchor(values, 2 * watch.slot - 1);
            // A key slot without a string is the sign for compare to make the key, and for read to
            // say there is no value yet.
            clear_anchor(values, 2 * watch.slot);
            watch.state = Watch::ACTIVE;
            watch.seen = true;
            mark_table(object, true);
            // Until then a write into it is looked at by the next line.
            watch.written = true;
            fields_written = true;
            continue;
        }
        hold(watch, object, table);
    }
}

// Has three outcomes: false when the variable cannot be reached (not active, object collected,
// call over), true with null when it exists but has no value now, and true with a pointer. The
// pointer leads into the stack, upvalue or table itself, so it is to be used or copied at once.
bool DataWatches::read(const Watch& watch, void* out) const {
    const TValue** value = static_cast<const TValue**>(out);
    *value = nullptr;
    if (watch.state != Watch::ACTIVE) return false;
    const WatchTarget& target = watch.breakpoint.target;
    // Must come before watch.thread or watch.holder is followed: nil here means the collector took
    // the object, and those pointers lead nowhere.
    if (ttisnil(anchor_slot(holders, watch.slot))) return false;
    if (target.kind == WatchTarget::LOCAL) {
        // The call must still be the thread's, and its function the one watched.
        bool live = false;
        // CallInfo records are reused, so the address alone is not enough. It has to be in the
        // thread's present chain of calls and run the watched function.
        for (const CallInfo* ci = watch.thread->ci; ci && !live; ci = ci->previous)
            live = ci == watch.ci;
        if (!live || proto_of(watch.ci) != functions[size_t(target.function)]) return false;
        const int pc = current_pc(watch.ci);
        // Outside its scope the local's register may hold some other variable or a temporary, so
        // it is not read.
        if (pc < watch.startpc || pc >= watch.endpc) return true;  // not alive here: no value
        *value = s2v(watch.ci->func + 1 + target.reg);
        return true;
    }
    if (target.kind == WatchTarget::UPVALUE) {
        const LClosure* closure = static_cast<const LClosure*>(watch.holder);
        if (target.upvalue < 1 || target.upvalue > closure->nupvalues) return false;
        // The upvalue's v points at the owner's stack slot while the variable is open and at its
        // own copy once closed, so one read serves both. target.upvalue counts from 1.
        const UpVal* up = closure->upvals[target.upvalue - 1];
        if (!up) return true;  // being made
        *value = up->v;
        return true;
    }
    // The key is built on the C stack and looked up raw, so no metamethod runs and nothing is
    // allocated. A missing field gives an absent nil, not a null pointer.
    TValue key;
    switch (target.key.type) {
    case FieldKey::STRING:
        if (!ttisstring(anchor_slot(values, 2 * watch.slot))) return true;
        setobj(state, &key, anchor_slot(values, 2 * watch.slot));
        break;
    case FieldKey::INTEGER: setivalue(&key, lua_Integer(target.key.integer)); break;
    case FieldKey::FLOAT: setfltvalue(&key, lua_Number(target.key.number)); break;
    case FieldKey::BOOLEAN:
        if (target.key.boolean) {
            setbtvalue(&key);
        } else {
            setbfvalue(&key);
        }
        break;
    }
    *value = luaH_get(table_of(watch.holder), &key);
    return true;
}

// Flags the watches on this table whose field now differs from the value seen last, and returns
// whether the next line has to look. It neither allocates nor formats. If a line sets a field from
// 1 to 2 and back to 1, the flag stays up but compare finds 1 again and reports nothing.
bool DataWatches::written(void* table) {
    bool changed = false;
    for (Watch& watch : watches) {
        if (watch.holder != table || watch.state != Watch::ACTIVE) continue;
        // Already to be looked at: the next line must come.
        if (watch.written) {
            changed = true;
            continue;
        }
        const TValue* value = nullptr;
        // With nothing to compare, for instance before the string key exists, the write counts as
        // a change and compare decides later.
        if (!read(watch, &value) || !value) {
            watch.written = true;
        } else if (!same_value(value, anchor_slot(values, 2 * watch.slot - 1))) {
            watch.written = true;
        }
        changed |= watch.written;
    }
    fields_written |= changed;
    return changed;
}

// Reports a change and returns true if the value differs from the one seen last. Making the key
// and formatting can allocate and run script code, so this is not for places where the interpreter
// forbids that.
bool DataWatches::compare(lua_State* L, Watch& watch, std::vector<WatchChange>& changes) {
    const WatchTarget& target = watch.breakpoint.target;
    if (target.kind == WatchTarget::FIELD && target.key.type == FieldKey::STRING &&
        !ttisstring(anchor_slot(values, 2 * watch.slot))) {
        TString* key = luaS_newlstr(L, target.key.text.data(), target.key.text.size());
        TValue key_value;
        setsvalue(L, &key_value, key);
        set_anchor(L, values, 2 * watch.slot, &key_value);
    }
    const TValue* value = nullptr;
    if (!read(watch, &value)) return false;
    if (!value) return false;
    TValue* seen = anchor_slot(values, 2 * watch.slot - 1);
    // An upvalue already stands for something when its closure is found, so the first look just
    // stores the value. Fields and locals start out as seen, with nil or their present value.
    if (!watch.seen) {
        set_anchor(L, values, 2 * watch.slot - 1, value);
        watch.seen = true;
        return false;
    }
    if (same_value(value, seen)) return false;
    lua_checkstack(L, 4);
    setobj2s(L, L->top, seen);
    L->top++;
    setobj2s(L, L->top, value);
    L->top++;
    // Both copies are on the stack now: a __tostring run while showing them changes nothing.
    const std::string before = format_value(L, -2);
    const std::string after = format_value(L, -1);
    // Stores the copy that was shown instead of reading again, so reports join up: after 1 to 2
    // the next one starts from 2.
    set_anchor(L, values, 2 * watch.slot - 1, s2v(L->top - 1));
    lua_pop(L, 2);
    changes.push_back(WatchChange{watch.breakpoint.id, target.name + ": " + before + " → " + after});
    return true;
}

// Compares what may have changed by the time a line is reached. A null ci looks at each active
// watch; otherwise fields are compared if flagged, and the rest if this function is one of their
// writers or this is the local's own call.
void DataWatches::look(lua_State* L, CallInfo* ci, bool written_only,
                       std::vector<WatchChange>& changes) {
    const Proto* p = proto_of(ci);
    const bool everything = ci == nullptr;
    // Read and then cleared before the comparing, so that a write flagged meanwhile, by a
    // __tostring for example, is kept for the next look.
    const bool looked_for_fields = fields_written;
    fields_written = false;
    for (Watch& watch : watches) {
        if (watch.state != Watch::ACTIVE) continue;
        const WatchTarget& target = watch.breakpoint.target;
        bool look_now = everything;
        if (target.kind == WatchTarget::FIELD) {
            look_now |= watch.written && looked_for_fields;
        } else if (!written_only) {
            look_now |= p && watch.writers.count(p);
            if (target.kind == WatchTarget::LOCAL) look_now |= watch.thread == L && watch.ci == ci;
        }
        if (!look_now) continue;
        watch.written = false;
        compare(L, watch, changes);
    }
}

// Used for locals, so there is no table mark to take off. Clearing the holder lets go of the
// thread, and an ended watch is not picked up again in this run.
void DataWatches::end_watch(Watch& watch, const std::string& why,
                            std::vector<std::pair<int64_t, std::string>>& ended) {
    if (watch.state != Watch::ACTIVE) return;
    watch.state = Watch::ENDED;
    if (state) clear_anchor(holders, watch.slot);
    ended.push_back({watch.breakpoint.id, why});
}

void DataWatches::entered(lua_State* L, CallInfo* ci, uint64_t tick, bool fresh,
                          std::vector<std::pair<int64_t, std::string>>& ended) {
    if (!fresh) return;
    const Proto* p = proto_of(ci);
    // The tick names the call for name_variable. A later call in the same record overwrites it, so
    // the entry tells which call uses the record now.
    if (recording) calls[{L, ci}] = tick;
    for (Watch& watch : watches) {
        const WatchTarget& target = watch.breakpoint.target;
        if (target.kind != WatchTarget::LOCAL) continue;
        // A new call in the watched record means the old one has gone without returned ending its
        // watch, as can happen when an error unwinds the stack.
        if (watch.state == Watch::ACTIVE && watch.thread == L && watch.ci == ci) {
            end_watch(watch, "its function returned", ended);
        } else if (watch.state == Watch::WAITING && target.call == tick &&
                   size_t(target.function) < functions.size() &&
                   functions[size_t(target.function)] == p && target.local < p->sizelocvars) {
            watch.state = Watch::ACTIVE;
            watch.thread = L;
            watch.ci = ci;
            watch.startpc = p->locvars[target.local].startpc;
            watch.endpc = p->locvars[target.local].endpc;
            // Before its declaration a local holds nothing.
            TValue thread;
            setthvalue(L, &thread, L);
            set_anchor(L, holders, watch.slot, &thread);
            clear_anchor(values, 2 * watch.slot - 1);
            // The cleared slot reads as nil and counts as seen, so a first value of 5 is reported
            // as a change from nil to 5.
            watch.seen = true;
        }
    }
}

// The last look at what a function set, as no further line of it follows the one that returns.
// Fields are left to the flag that written raises.
void DataWatches::returned(lua_State* L, CallInfo* ci, std::vector<WatchChange>& changes,
                           std::vector<std::pair<int64_t, std::string>>& ended) {
    const Proto* p = proto_of(ci);
    for (Watch& watch : watches) {
        if (watch.state != Watch::ACTIVE) continue;
        const WatchTarget& target = watch.breakpoint.target;
        if (target.kind == WatchTarget::FIELD) continue;
        const bool owner = target.kind == WatchTarget::LOCAL && watch.thread == L && watch.ci == ci;
        if (owner || (p && watch.writers.count(p))) compare(L, watch, changes);
        // Comes after compare, because ending the watch clears the holder that read needs.
        if (owner) end_watch(watch, "its function returned", ended);
    }
}

// Works out from the bytecode which functions can set each watched upvalue or local, so that other
// functions need no look at their lines. Listing one too many costs a comparison and no false
// report, since compare decides by value.
void DataWatches::find_writers() {
    line_functions.clear();
    call_functions.clear();
    if (functions.empty()) return;
    std::map<const Proto*, const Proto*> parents;
    for (const Proto* p : functions)
        for (int i = 0; i < p->sizep; ++i) parents[p->p[i]] = p;
    // The variable an upvalue stands for: a register of the function that owns it, or (a
    // negative number) an upvalue of the main chunk.
    const auto origin = [&](const Proto* p, int index) -> std::pair<const Proto*, int> {
        // Climbs from function to function until the variable's owner is reached. An upvalue taken
        // from the parent's upvalue 1, which is register 3 of the function around it, gives that
        // outer function and 3. In the main chunk, upvalue 0 becomes -1 and upvalue 2 becomes -3,
        // so they cannot be mistaken for registers.
        for (;;) {
            if (index < 0 || index >= p->sizeupvalues) return {nullptr, 0};
            const Upvaldesc& description = p->upvalues[index];
            const auto parent = parents.find(p);
            if (parent == parents.end()) return {p, -1 - index};
            if (description.instack) return {parent->second, description.idx};
            p = parent->second;
            index = description.idx;
        }
    };
    // The functions that set an upvalue standing for `variable`.
    const auto setters = [&](std::pair<const Proto*, int> variable, std::set<const Proto*>& into) {
        for (const Proto* p : functions)
            for (int pc = 0; pc < p->sizecode; ++pc) {
                const Instruction i = p->code[pc];
                if (GET_OPCODE(i) == OP_SETUPVAL && origin(p, GETARG_B(i)) == variable) {
                    into.insert(p);
                    break;
                }
            }
    };
    for (Watch& watch : watches) {
        watch.writers.clear();
        const WatchTarget& target = watch.breakpoint.target;
        // The cast turns a negative function number into a huge one, so this test covers it too.
        if (target.kind == WatchTarget::FIELD || size_t(target.function) >= functions.size())
            continue;
        const Proto* function = functions[size_t(target.function)];
        if (target.kind == WatchTarget::LOCAL) {
            // A function sets its own local with ordinary register instructions, which no single
            // opcode gives away, so it always counts as a writer. Its calls matter as well, since
            // entered and returned start and end the watch.
            watch.writers.insert(function);
            call_functions.insert(function);
            line_functions.insert(function);
            setters({function, target.reg}, watch.writers);
        } else {
            const std::pair<const Proto*, int> variable = origin(function, target.upvalue - 1);
            if (!variable.first) continue;
            // While the variable is open its owner sets it as a register.
            if (variable.second >= 0) watch.writers.insert(variable.first);
            setters(variable, watch.writers);
        }
        line_functions.insert(watch.writers.begin(), watch.writers.end());
    }
    // Recording needs the calls of these functions for their ticks, but not their lines.
    for (int function : recorded_functions)
        if (size_t(function) < functions.size()) call_functions.insert(functions[size_t(function)]);
}

bool DataWatches::watches_lines(const Proto* p) const {
    return line_functions.count(p) > 0;
}

bool DataWatches::watches_calls(const Proto* p) const {
    return call_functions.count(p) > 0;
}

// Keyed by breakpoint id, so the counts can be put back on another set of watches. DapSession
// takes them before a replay to the present stop and restores them on arrival, because the replay
// passes the same changes again.
std::map<int64_t, int64_t> DataWatches::hit_counts() const {
    std::map<int64_t, int64_t> counts;
    for (const Watch& watch : watches) counts[watch.breakpoint.id] = watch.hits;
    return counts;
}

// A watch whose id is not in the map keeps the count it has.
void DataWatches::set_hit_counts(const std::map<int64_t, int64_t>& counts) {
    for (Watch& watch : watches) {
        const auto found = counts.find(watch.breakpoint.id);
        if (found != counts.end()) watch.hits = found->second;
    }
}

// Counts a hit and tells whether to stop, so it must be called once for each hit. With a hit
// target of 3 the answers are no, no, yes, no; a target of 0 stops every time, and an unknown id
// never does.
bool DataWatches::counts_hit(int64_t id) {
    for (Watch& watch : watches) {
        if (watch.breakpoint.id != id) continue;
        ++watch.hits;
        return watch.breakpoint.hit_target == 0 || watch.hits == watch.breakpoint.hit_target;
    }
    return false;
}

int DataWatches::function_index(lua_State* thread, int level) const {
    lua_Debug ar;
    if (!lua_getstack(thread, level, &ar)) return -1;
    const Proto* p = proto_of(ar.i_ci);
    for (size_t i = 0; i < functions.size() && p; ++i)
        if (functions[i] == p) return int(i);
    return -1;
}

// Turns a variable of the stopped run into a target that a replay can find, or says why it cannot.
// For a field the caller leaves the table at -2 and the key at -1 of the stack. The anchor it
// returns is what place_now needs to start watching without a replay.
bool DataWatches::name_variable(lua_State* thread, const VariablePlace& place,
                                WatchTarget& target, std::string& why, int& anchor) {
    target = WatchTarget{};
    target.name = place.name;
    // Anchors count from 1 and index named_calls one lower: anchor 3 is named_calls[2]. The number
    // is used up even if naming fails below.
    anchor = int(named_calls.size()) + 1;
    named_calls.push_back({nullptr, nullptr});
    // What holds the variable, kept (weakly) for place_now.
    const auto keep = [&](int index) {
        lua_checkstack(thread, 3);
        lua_rawgeti(thread, LUA_REGISTRYINDEX, named_ref);
        // The table just pushed moves negative positions by one, so -2 has become -3.
        lua_pushvalue(thread, index < 0 ? index - 1 : index);
        lua_rawseti(thread, -2, anchor);
        lua_pop(thread, 1);
    };
    if (place.kind == VariablePlace::FIELD) {
        target.kind = WatchTarget::FIELD;
        if (!key_of(thread, -1, target.key)) {
            why = std::string("a field whose key is a ") + luaL_typename(thread, -1) +
                  " cannot be watched";
            return false;
        }
        const void* table = lua_topointer(thread, -2);
        lua_rawgeti(thread, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        const bool globals = lua_topointer(thread, -1) == table;
        lua_pop(thread, 1);
        keep(-2);
        if (globals) {
            target.holder = WatchTarget::GLOBALS;
            return true;
        }
        // Looked up before the host's tables: host paths are noted at attach, so if an address is
        // in both, the script's object is the newer one there.
        const auto made = made_order.find(table);
        if (made != made_order.end()) {
            target.holder = WatchTarget::MADE;
            target.made = made->second;
            return true;
        }
        const auto host = host_tables.find(table);
        if (host != host_tables.end()) {
            target.holder = WatchTarget::HOST;
            target.path = host->second;
            return true;
        }
        why = "this table was not made by the game's script, so a replay cannot find it";
        return false;
    }
    lua_Debug ar;
    if (!lua_getstack(thread, place.level, &ar)) {
        why = "there is no such frame";
        return false;
    }
    const CallInfo* ci = ar.i_ci;
    const Proto* p = proto_of(ci);
    int function = -1;
    for (size_t i = 0; i < functions.size() && p; ++i)
        if (functions[i] == p) function = int(i);
    if (function < 0) {
        why = "only the variables of the game's own script can be watched";
        return false;
    }
    target.function = function;
    if (place.kind == VariablePlace::UPVALUE) {
        target.kind = WatchTarget::UPVALUE;
        target.upvalue = place.number;
        // The closure is what counts, not its code: two closures of one function have upvalues of
        // their own and different ordinals.
        const auto made = made_order.find(clLvalue(s2v(ci->func)));
        if (made == made_order.end()) {
            why = "this function was not made by the game's script, so a replay cannot find it";
            return false;
        }
        target.holder = WatchTarget::MADE;
        target.made = made->second;
        lua_getinfo(thread, "f", &ar);
        keep(-1);
        lua_pop(thread, 1);
        return true;
    }
    target.kind = WatchTarget::LOCAL;
    if (place.number < 1) {
        why = "a vararg is not a variable the script can set";
        return false;
    }
    target.local = local_index(p, place.number, current_pc(ci));
    // Active locals fill the registers in order, so number 1 is register 0. The register alone
    // does not name the variable, as locals of two successive blocks can share one; target.local
    // tells them apart.
    target.reg = place.number - 1;
    // The tick is known only if the call was entered while recording was on.
    const auto call = calls.find({thread, ci});
    if (target.local < 0 || call == calls.end()) {
        why = "this local cannot be followed through the run";
        return false;
    }
    target.call = call->second;
    lua_pushthread(thread);
    keep(-1);
    lua_pop(thread, 1);
    // A CallInfo is not a Lua value and cannot go into the weak table, so it is kept here beside
    // its thread.
    named_calls[size_t(anchor - 1)] = {thread, const_cast<CallInfo*>(ci)};
    return true;
}

// Takes the present value as seen without reporting it. A local that is not alive yet keeps the
// nil left by clear_anchor, so its declaration will show as a change.
void DataWatches::note_value(Watch& watch) {
    const TValue* value = nullptr;
    if (read(watch, &value) && value) set_anchor(state, values, 2 * watch.slot - 1, value);
    watch.seen = true;
}

// Starts waiting watches at the present stop, using the objects name_variable kept. Whatever no
// longer exists fails its test below and leaves the watch WAITING for a replay.
void DataWatches::place_now(const std::map<int64_t, int>& anchors) {
    if (!state) return;
    lua_State* L = state;
    lua_checkstack(L, 4);
    for (Watch& watch : watches) {
        const auto anchor = anchors.find(watch.breakpoint.id);
        if (watch.state != Watch::WAITING || anchor == anchors.end()) continue;
        const WatchTarget& target = watch.breakpoint.target;
        lua_rawgeti(L, LUA_REGISTRYINDEX, named_ref);
        lua_rawgeti(L, -1, anchor->second);
        if (target.kind == WatchTarget::LOCAL) {
            const auto call = size_t(anchor->second - 1) < named_calls.size()
                                  ? named_calls[size_t(anchor->second - 1)]
                                  : std::pair<lua_State*, CallInfo*>{nullptr, nullptr};
            // The weak slot proves that the thread still exists before its pointer is followed; a
            // collected one reads as nil.
            bool live = lua_type(L, -1) == LUA_TTHREAD && lua_tothread(L, -1) == call.first;
            if (live) {
                live = false;
                for (const CallInfo* ci = call.first->ci; ci && !live; ci = ci->previous)
                    live = ci == call.second;
            }
            const auto started = calls.find({call.first, call.second});
            // A reused record can hold a later call of the same function. Its tick then differs
            // from the target's, and the watch is not placed on the wrong call.
            if (live && started != calls.end() && started->second == target.call &&
                size_t(target.function) < functions.size() &&
                proto_of(call.second) == functions[size_t(target.function)]) {
                const Proto* p = functions[size_t(target.function)];
                watch.state = Watch::ACTIVE;
                watch.thread = call.first;
                watch.ci = call.second;
                watch.startpc = p->locvars[target.local].startpc;
                watch.endpc = p->locvars[target.local].endpc;
                set_anchor(L, holders, watch.slot, s2v(L->top - 1));
                clear_anchor(values, 2 * watch.slot - 1);
                note_value(watch);
            }
        } else {
            const bool table = target.kind == WatchTarget::FIELD;
            // A collected object reads as nil and fails the type test. C functions are kept out
            // because hold treats a function as a Lua closure.
            if (lua_type(L, -1) == (table ? LUA_TTABLE : LUA_TFUNCTION) &&
                (table || !lua_iscfunction(L, -1))) {
                hold(watch, const_cast<void*>(lua_topointer(L, -1)), table);
                note_value(watch);
            }
        }
        lua_pop(L, 2);
    }
}

// Returns a limit the user should know about, or an empty text if there is none. For a field it
// expects the stack as name_variable does, with the table at -2, and leaves it as it was.
std::string DataWatches::caveat(lua_State* thread, const WatchTarget& target) const {
    if (target.kind != WatchTarget::FIELD) {
        return "a change made through the debug library (debug.setlocal, debug.setupvalue, "
               "debug.upvaluejoin) is seen late, at the end of its frame at the latest";
    }
    // A weak table's entries go when the collector takes their keys or values.
    std::string caveat;
    if (lua_getmetatable(thread, -2)) {
        if (lua_getfield(thread, -1, "__mode") == LUA_TSTRING)
            caveat = "an entry the collector removes from this weak table is not seen";
        lua_pop(thread, 2);
    }
    return caveat;
}
