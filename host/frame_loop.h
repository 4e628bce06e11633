#pragma once
#include <vector>

#include "host/window_event.h"

class GameLauncher;
class InputManager;
class LowLevelRenderer;

// One frame of the device loop, minus presenting and sleeping: translate the frame's window
// events into at most one input event, deliver it, give the frame tick, clear and draw.
class FrameLoop {
public:
    FrameLoop(GameLauncher& launcher, InputManager& input, LowLevelRenderer& renderer)
        : launcher(launcher), input(input), renderer(renderer) {}

    void run_frame(const std::vector<WindowEvent>& events);
    // False once a close request has been seen; the frame that saw it still ran to the end.
    bool is_running() const { return running; }

private:
    GameLauncher& launcher;
    InputManager& input;
    LowLevelRenderer& renderer;
    bool running = true;
};
