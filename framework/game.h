#pragma once
#include <cstdint>
#include <functional>

#include "host/input_event.h"

class LowLevelRenderer;
class LowLevelGUI;
class InputManager;

// Contract of every game and of the board game's modal screens. A game is created by a factory,
// init()ed once, fed events, drawn every frame on a cleared framebuffer, and asked after each
// update whether it wants to end.
class Game {
public:
    Game(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
         InputManager* input)
        : width(width), height(height), renderer(renderer), gui(gui), input(input) {}
    virtual ~Game() {}

    virtual void init() = 0;
    // Returns true when the event changed what the game shows.
    virtual bool update(const InputEvent& event) = 0;
    virtual void draw() = 0;
    virtual bool wants_to_exit() const { return false; }
    virtual bool wants_frame_updates() const { return false; }
    virtual int32_t get_type() const { return 0; }

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

protected:
    uint16_t width;
    uint16_t height;
    LowLevelRenderer* renderer;  // not owned
    LowLevelGUI* gui;            // not owned
    InputManager* input;         // not owned
};

// Builds a new game, owned by the caller, or returns null.
using GameFactory =
    std::function<Game*(uint16_t, uint16_t, LowLevelRenderer*, LowLevelGUI*, InputManager*)>;
