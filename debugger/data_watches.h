#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct lua_State;
struct Proto;
struct CallInfo;

// The key of a watched field: a string, a number or a boolean, which another run can make again.
struct FieldKey {
    enum Type { STRING, INTEGER, FLOAT, BOOLEAN } type = STRING;
    std::string text;
    int64_t integer = 0;
    double number = 0;
    bool boolean = false;

    bool operator==(const FieldKey& other) const;
};

// A variable a data breakpoint watches, named so that a replayed run finds the same one: a
// table's identity is the order in which it was made.
struct WatchTarget {
    enum Kind { FIELD, UPVALUE, LOCAL } kind = FIELD;
    // FIELD, UPVALUE: what holds the variable: the globals table, the n-th table or Lua closure
    // made since the script's state was attached (counting from 1), or a table the host made
    // before, by the keys that lead to it from the globals.
    enum Holder { GLOBALS, MADE, HOST } holder = GLOBALS;
    uint64_t made = 0;
    std::vector<FieldKey> path;
    FieldKey key;       // FIELD
    int upvalue = 0;    // UPVALUE: its number in the closure
    // UPVALUE: the closure's function; LOCAL: the local's. Its place among the script's
    // functions (the main chunk is 0, and each function comes before those it defines).
    int function = 0;
    // LOCAL: the call, by the tick its code began at; the local, by its place in the function's
    // list of locals, and its register.
    uint64_t call = 0;
    int local = 0;
    int reg = 0;
    std::string name;   // as the client shows it: "score", "points[1].x"

    bool same_variable(const WatchTarget& other) const;
};

struct DataBreakpoint {
    int64_t id = 0;
    WatchTarget target;
    std::string condition;
    int64_t hit_target = 0;  // stops only at this change (0: at every one)
};

// A change a data breakpoint saw, the values as the client reads them.
struct WatchChange {
    int64_t id = 0;
    std::string description;  // "score: 10 → 30"
};

// Where a stopped script's variable is, for naming it (see DataWatches::name_variable).
struct VariablePlace {
    enum Kind { FIELD, UPVALUE, LOCAL } kind = FIELD;
    int level = 0;   // UPVALUE, LOCAL: the frame, as lua_getstack counts
    int number = 0;  // UPVALUE: as lua_getupvalue counts; LOCAL: as lua_getlocal counts
    std::string name;
};

// What the data breakpoints of one script state watch. A field of a table is watched by
// marking the table: the interpreter reports every write into it (also by rawset, the table
// library and the C API), and the next line looks whether the value changed. A local is
// looked at on the lines of its call, and of the functions that may set it as an upvalue; an
// upvalue on the lines of the functions that may set it and of the one that owns it while it
// is open. Between frames every watched value is looked at, so that a change made where none
// of these look (the debug library's setlocal or setupvalue) is still seen, late.
//
// A variable's holder is found as the run makes it: a replayed run watches the same table from
// the moment it is made, and a local from the start of its call.
class DataWatches {
public:
    static constexpr int MOST = 64;

    DataWatches();
    ~DataWatches();

    // The state is new and its script's top level has not run: the holders made before are
    // found; from now on `made` counts.
    void attach(lua_State* L);
    void detach();
    // A run begins: changes count from zero.
    void begin_run();
    // The script's functions, from its first line on (see WatchTarget::function).
    void know_functions(const std::vector<const Proto*>& functions);

    // Breakpoints on variables watched already keep their values and counts; the others wait
    // for their holder to be made (in a replay). False: too many.
    bool set(std::vector<DataBreakpoint> breakpoints);
    const std::vector<DataBreakpoint>& breakpoints() const { return wanted; }
    bool any() const { return !watches.empty(); }
    bool waiting_for_made(uint64_t made_so_far) const;
    // Whether the code of `p` is to be seen line by line, or only told when it starts.
    bool watches_lines(const Proto* p) const;
    bool watches_calls(const Proto* p) const;
    // The changes counted so far, by breakpoint id, to keep across a replay that counts them
    // again from the start.
    std::map<int64_t, int64_t> hit_counts() const;
    void set_hit_counts(const std::map<int64_t, int64_t>& counts);
    // A change of breakpoint `id` passed its condition: whether it stops (its hit count).
    bool counts_hit(int64_t id);

    // While on, what name_variable needs is noted from the next attach on: what was made, and
    // when the calls of `functions` began.
    void set_recording(bool on, std::set<int> functions = {}) {
        recording = on;
        recorded_functions = std::move(functions);
        find_writers();
    }
    // Names the variable at `place` in a stopped thread (a FIELD: its table and key on the
    // thread's top, which stay). False with why it cannot be watched. `anchor` keeps what
    // holds it for place_now, in this run.
    bool name_variable(lua_State* thread, const VariablePlace& place, WatchTarget& target,
                       std::string& why, int& anchor);
    // The function of frame `level` among the script's functions, or -1.
    int function_index(lua_State* thread, int level) const;
    // Breakpoints waiting for their holder whose variables were named in this run (anchors
    // by breakpoint id) watch from now on, from the values they hold now.
    void place_now(const std::map<int64_t, int>& anchors);
    // Why changes of it may be seen late or not at all, or "".
    std::string caveat(lua_State* thread, const WatchTarget& target) const;

    // From inside the interpreter (nothing allocated, no Lua code run).
    void made(lua_State* L, void* object, uint64_t ordinal);
    // A marked table was written: true when a watched field of it changed.
    bool written(void* table);

    // At a hook (the state may be used).
    void entered(lua_State* L, CallInfo* ci, uint64_t tick, bool fresh,
                 std::vector<std::pair<int64_t, std::string>>& ended);
    void returned(lua_State* L, CallInfo* ci, std::vector<WatchChange>& changes,
                  std::vector<std::pair<int64_t, std::string>>& ended);
    // The changes seen at a line of `ci`'s function (`ci` null: every watch, between frames).
    void look(lua_State* L, CallInfo* ci, bool written_only, std::vector<WatchChange>& changes);
    bool field_changed() const { return fields_written; }
    bool recording_calls() const { return recording && !recorded_functions.empty(); }
    // The values as they are now are where changes count from (after a stop's requests).
    void resync();

    DataWatches(const DataWatches&) = delete;
    DataWatches& operator=(const DataWatches&) = delete;

private:
    struct Watch;

    void place_host_holders();
    void hold(Watch& watch, void* object, bool table);
    void note_value(Watch& watch);
    void release(Watch& watch);
    void mark_table(void* table, bool on);
    bool holds_table(const Watch& watch) const;
    void find_writers();
    bool read(const Watch& watch, void* value) const;
    bool compare(lua_State* L, Watch& watch, std::vector<WatchChange>& changes);
    void end_watch(Watch& watch, const std::string& why,
                   std::vector<std::pair<int64_t, std::string>>& ended);
    int free_slot() const;

    lua_State* state = nullptr;
    int holders_ref = 0;    // weak: the tables and closures
    int values_ref = 0;     // the values last seen (2n-1) and string keys (2n)
    void* holders = nullptr;
    void* values = nullptr;
    std::vector<Watch> watches;
    std::vector<DataBreakpoint> wanted;
    std::vector<const Proto*> functions;
    std::set<const Proto*> line_functions;
    std::set<const Proto*> call_functions;
    bool fields_written = false;
    bool recording = false;
    std::set<int> recorded_functions;
    std::map<const void*, uint64_t> made_order;                      // while recording
    std::map<std::pair<const void*, const void*>, uint64_t> calls;  // (thread, ci) -> tick
    std::map<const void*, std::vector<FieldKey>> host_tables;         // tables made before
    int named_ref = 0;  // weak: what name_variable found, by anchor
    std::vector<std::pair<lua_State*, CallInfo*>> named_calls;      // by anchor
};
