#pragma once
#include <cstdint>

// Device input kinds; the numbers are also those of the script-visible INPUT table.
enum InputType : int32_t {
    NONE = 0,
    TOUCH_DOWN = 1,
    TOUCH_MOVE = 2,
    TOUCH_UP = 3,
    BUTTON_0 = 4,
    BUTTON_1 = 5,
    GESTURE = 6,
    FRAME_TICK = 7,
};

// One device input event. A value-initialised event is all zeros: NONE, (0, 0), not valid.
struct InputEvent {
    InputType type = NONE;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t button_id = 0;
    bool valid = false;
};
