#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/game.h"

// How long one kind of callback took over a run, in microseconds.
struct CallbackTimes {
    int64_t calls = 0;
    double total_us = 0;
    double worst_us = 0;
    int64_t worst_frame = 0;

    void add(double us, int64_t frame);
    double mean_us() const { return calls ? total_us / double(calls) : 0; }
};

class TimedGame;

// What --stats reports. `frame` is kept current by the runner so that the worst call can be
// placed; `live` is the timed game running now, if any.
struct RunStats {
    CallbackTimes update;
    CallbackTimes draw;
    int64_t frame = 0;
    bool script_ran = false;
    size_t script_memory_peak = 0;
    const TimedGame* live = nullptr;

    // The peak over every script game of the run, the running one included.
    size_t memory_peak() const;
};

// A transparent wrapper that times a game's update and draw; everything else is passed on
// unchanged, so the game runs exactly as it would unwrapped.
class TimedGame : public Game {
public:
    TimedGame(Game* inner, RunStats& stats, uint16_t width, uint16_t height,
              LowLevelRenderer* renderer, LowLevelGUI* gui, InputManager* input);
    ~TimedGame() override;

    void init() override { inner->init(); }
    bool update(const InputEvent& event) override;
    void draw() override;
    bool wants_to_exit() const override { return inner->wants_to_exit(); }
    bool wants_frame_updates() const override { return inner->wants_frame_updates(); }
    int32_t get_type() const override { return inner->get_type(); }

    const Game* wrapped() const { return inner; }
    // The script state's peak so far, or 0 when the game is not a script game.
    size_t script_memory_peak() const;

private:
    Game* inner;  // owned
    RunStats& stats;
};

// A factory that builds what `inner` builds, wrapped in a TimedGame.
GameFactory timed_factory(GameFactory inner, RunStats& stats);
