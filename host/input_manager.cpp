/*
 * Keeps two rectangles and tells which of them, if either, a touch falls in. No touch can hit
 * before the setter has run once, as the regions start out disabled.
 */
#include "host/input_manager.h"

namespace {

// Both edges count: with rx 10 and rw 5, x from 10 to 15 is inside. A negative width or height
// matches nothing.
bool in_region(int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    // 64-bit sums: regions near the int range must not wrap.
    return rx <= x && int64_t(x) <= int64_t(rx) + rw && ry <= y && int64_t(y) <= int64_t(ry) + rh;
}

}  // namespace

void InputManager::set_virtual_button_regions(int32_t x0, int32_t y0, int32_t w0, int32_t h0,
                                              int32_t x1, int32_t y1, int32_t w1, int32_t h1) {
    region0_x = x0;
    region0_y = y0;
    region0_width = w0;
    region0_height = h0;
    region1_x = x1;
    region1_y = y1;
    region1_width = w1;
    region1_height = h1;
    regions_enabled = true;
}

void InputManager::get_virtual_button_regions(int32_t region0[4], int32_t region1[4]) const {
    region0[0] = region0_x;
    region0[1] = region0_y;
    region0[2] = region0_width;
    region0[3] = region0_height;
    region1[0] = region1_x;
    region1[1] = region1_y;
    region1[2] = region1_width;
    region1[3] = region1_height;
}

// On a miss `type` keeps its old value, so look at the result first.
bool InputManager::check_virtual_buttons(int16_t x, int16_t y, InputType& type) const {
    if (!regions_enabled) return false;
    if (in_region(x, y, region0_x, region0_y, region0_width, region0_height)) {
        type = BUTTON_0;
        return true;
    }
    if (in_region(x, y, region1_x, region1_y, region1_width, region1_height)) {
        type = BUTTON_1;
        return true;
    }
    return false;
}
