/*
 * Times a game's callbacks by standing between the host and the real game. The factory wraps what
 * the inner factory builds, and the wrapper measures update and draw around the inner calls,
 * adding each result to a shared RunStats. Those stats are held by reference, so they must outlive
 * the factory and its games.
 */
#include "kelvo_run/timed_game.h"

#include <algorithm>
#include <chrono>

#include "lua/lua_game.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

void CallbackTimes::add(double us, int64_t frame) {
    ++calls;
    total_us += us;
    // The first call sets the worst even at 0 us, so worst_frame names a real call; on a tie the
    // earlier frame stays.
    if (calls == 1 || us > worst_us) {
        worst_us = us;
        worst_frame = frame;
    }
}

size_t RunStats::memory_peak() const {
    // A running game stores its peak only when destroyed, so until then it has to be asked
    // directly.
    return std::max(script_memory_peak, live ? live->script_memory_peak() : 0);
}

TimedGame::TimedGame(Game* inner, RunStats& stats, uint16_t width, uint16_t height,
                     LowLevelRenderer* renderer, LowLevelGUI* gui, InputManager* input)
    : Game(width, height, renderer, gui, input), inner(inner), stats(stats) {
    if (dynamic_cast<LuaGame*>(inner)) stats.script_ran = true;
    stats.live = this;
}

TimedGame::~TimedGame() {
    stats.script_memory_peak = std::max(stats.script_memory_peak, script_memory_peak());
    // If another game has registered itself in the meantime, its pointer must not be cleared.
    if (stats.live == this) stats.live = nullptr;
    delete inner;
}

bool TimedGame::update(const InputEvent& event) {
    const Clock::time_point start = Clock::now();
    const bool changed = inner->update(event);
    stats.update.add(microseconds_since(start), stats.frame);
    return changed;
}

void TimedGame::draw() {
    const Clock::time_point start = Clock::now();
    inner->draw();
    stats.draw.add(microseconds_since(start), stats.frame);
}

size_t TimedGame::script_memory_peak() const {
    const LuaGame* script = dynamic_cast<const LuaGame*>(inner);
    return script ? script->memory_peak() : 0;
}

GameFactory timed_factory(GameFactory inner, RunStats& stats) {
    return [inner = std::move(inner), &stats](uint16_t width, uint16_t height,
                                              LowLevelRenderer* renderer, LowLevelGUI* gui,
                                              InputManager* input) -> Game* {
        Game* game = inner(width, height, renderer, gui, input);
        return game ? new TimedGame(game, stats, width, height, renderer, gui, input) : nullptr;
    };
}
