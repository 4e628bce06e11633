#pragma once
#include "framework/game.h"

// The smallest complete game: counts taps and asks to leave after the third.
class DemoGame : public Game {
public:
    DemoGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
             InputManager* input);
    ~DemoGame() override {}

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    bool wants_to_exit() const override { return exit_requested; }

    int32_t get_tap_count() const { return tap_count; }

private:
    int32_t tap_count = 0;
    bool exit_requested = false;
};
