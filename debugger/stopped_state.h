#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "debugger/data_watches.h"
#include "debugger/request_arguments.h"

struct lua_State;

// What the client sees of a stopped script: its frames, their scopes, variables (tables
// expanded in pages), and expressions evaluated in a frame. References (frame and variable
// ids) are valid for this stop only. Nothing here runs script code but evaluations, and those
// run in a thread of their own under a time and memory budget of their own.
class StoppedState {
public:
    static constexpr int64_t PAGE_LIMIT = 1000;  // variables returned when no count is given
    static constexpr int64_t PAGED_FROM = 100;   // tables this large are offered in pages

    // `first_level`: the innermost level of `thread` shown as a frame. `script_path` is what
    // frames of the chunk `chunk_name` show as their source.
    StoppedState(lua_State* thread, int first_level, std::string chunk_name,
                 std::string script_path);
    ~StoppedState();

    nlohmann::json stack_trace(int64_t start, int64_t levels) const;
    nlohmann::json scopes(int64_t frame_id);
    nlohmann::json variables(int64_t reference, const std::string& filter, int64_t start,
                             int64_t count);
    nlohmann::json evaluate(int64_t frame_id, const std::string& expression);
    nlohmann::json set_variable(int64_t reference, const std::string& name,
                                const std::string& value);
    // The line of the innermost frame.
    int line() const;
    // Where the variable `name` of a scope or table (its reference) is, for a data breakpoint:
    // false with why there is none. A field's table and key are left on the thread's top (two
    // values), for the caller to take.
    bool locate(int64_t reference, const std::string& name, VariablePlace& place,
                std::string& why);
    // The same for an expression naming a variable from frame `frame_id`: a name, or a field
    // of one such as a.b, a[1] or a["b c"] (read without running the script's code).
    bool locate_expression(int64_t frame_id, const std::string& expression,
                           VariablePlace& place, std::string& why);
    lua_State* stopped_thread() const { return thread; }

    StoppedState(const StoppedState&) = delete;
    StoppedState& operator=(const StoppedState&) = delete;

private:
    struct Reference {
        enum Kind { LOCALS, UPVALUES, TABLE } kind;
        int level;                  // the frame whose expressions set this scope's values
        int slot = 0;               // TABLE: the table, in the values table
        int keys_slot = 0;          // TABLE: its keys in order, once listed
        int64_t key_count = -1;
        std::string path = "";      // how the client names it: "points[1]"
    };

    int level_of(int64_t frame_id) const;
    int64_t add_reference(Reference reference);
    const Reference& reference_at(int64_t reference) const;
    int64_t keep_value(int index);  // the value at `index` of the thread, kept; its slot
    void push_slot(int slot);
    nlohmann::json variable(const std::string& name, int index, int level,
                            const std::string& path);
    int64_t list_keys(Reference& reference);
    nlohmann::json table_variables(Reference& reference, const std::string& filter, int64_t start,
                                   int64_t count);
    nlohmann::json frame_variables(const Reference& reference);
    std::string frame_name(int level) const;

    lua_State* thread;
    int first_level;
    std::string chunk_name;
    std::string script_path;
    int values_ref = 0;  // a table in the registry holding what references point at
    int next_slot = 1;
    std::vector<Reference> references;
};

// Evaluates `expression` (or runs it as a statement) in frame `level` of `thread`, seeing its
// locals, upvalues and globals, under a budget of its own. True with the results shown as
// text; false with the error. A lone table result is left on the thread's stack when
// `keep_table` is set (then `kept` tells), for the caller to reference.
bool evaluate_in_frame(lua_State* thread, int level, const std::string& expression,
                       std::string& value, bool& truth, bool keep_table = false,
                       bool* kept = nullptr);
