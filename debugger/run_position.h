#pragma once
#include <cstdint>
#include <tuple>

// A moment of a run of the script: the interpreter's clock (ticks since the script's state was
// attached; our Lua patch, ldbgmark.h) and the instruction about to run in the function that
// runs. Between two ticks one function runs forward, so a moment is named once, and a run
// that does the same things names it the same way: a replay finds it again.
struct RunPosition {
    uint64_t tick = 0;
    // The instruction, in the function's code; -1: before the tick's first one.
    int pc = -1;
    // An error raised by that instruction, which comes after its line.
    bool error = false;

    bool operator<(const RunPosition& other) const {
        return std::tie(tick, pc, error) < std::tie(other.tick, other.pc, other.error);
    }
    bool operator==(const RunPosition& other) const {
        return tick == other.tick && pc == other.pc && error == other.error;
    }
    bool operator!=(const RunPosition& other) const { return !(*this == other); }
};
