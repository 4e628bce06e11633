#pragma once
#include <cstdint>

#include "host/input_event.h"

// Holds the two virtual button regions that turn touches into BUTTON_0 and BUTTON_1.
// Regions are inclusive on all four edges: a region of width w accepts w + 1 columns.
class InputManager {
public:
    InputManager() = default;

    // Stores region 0 and region 1 and enables them; nothing disables them again.
    void set_virtual_button_regions(int32_t x0, int32_t y0, int32_t w0, int32_t h0,
                                    int32_t x1, int32_t y1, int32_t w1, int32_t h1);
    void get_virtual_button_regions(int32_t region0[4], int32_t region1[4]) const;

    // On a hit writes BUTTON_0 or BUTTON_1 to `type` and returns true; region 0 wins overlaps.
    bool check_virtual_buttons(int16_t x, int16_t y, InputType& type) const;

    // The desktop has no hardware buttons (Space and Enter stand in for them).
    bool has_buttons() const { return false; }

private:
    int32_t region0_x = 0, region0_y = 0, region0_width = 0, region0_height = 0;
    int32_t region1_x = 0, region1_y = 0, region1_width = 0, region1_height = 0;
    bool regions_enabled = false;
};
