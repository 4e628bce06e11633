#include "games/tycora/modal_button_helper.h"

#include "graphics/low_level_render.h"
#include "host/input_manager.h"

namespace {

// The device's panel reaches x = 480; narrower screens leave that strip for the buttons.
constexpr int BUTTON_STRIP_END = 480;

void draw_button(LowLevelRenderer* renderer, const int32_t region[4], const char* label) {
    const int x = region[0], y = region[1], w = region[2], h = region[3];
    renderer->draw_filled_rectangle(x, y, w, h, false, 0);
    // Two nested one-pixel outlines: a thickness-2 line's brush would reach one pixel outside
    // the region, onto the screen's last column when the strip lies just right of it.
    renderer->draw_rectangle(x, y, w, h, true, 1);
    renderer->draw_rectangle(x + 1, y + 1, w - 2, h - 2, true, 1);
    renderer->set_text_color(true);
    const int scale = h > 100 ? 4 : 2;
    renderer->draw_string_scaled(x + (w - 6 * scale) / 2, y + (h - 8 * scale) / 2, label, scale, 1);
}

}  // namespace

void ModalButtonHelper::set_tycora_regions(InputManager* input, uint16_t width, uint16_t height) {
    if (!input) return;
    const int w = width, h = height;
    if (w < BUTTON_STRIP_END) {
        input->set_virtual_button_regions(w, 0, BUTTON_STRIP_END - w, h / 2,
                                          w, h / 2, BUTTON_STRIP_END - w, h / 2);
    } else {
        input->set_virtual_button_regions(w - 135, 80, 60, 60, w - 135, 170, 60, 60);
    }
}

void ModalButtonHelper::draw_virtual_buttons(LowLevelRenderer* renderer,
                                             const InputManager* input) {
    if (!renderer || !input) return;
    int32_t region0[4], region1[4];
    input->get_virtual_button_regions(region0, region1);
    const bool saved_color = renderer->get_current_text_color();
    draw_button(renderer, region0, "A");
    draw_button(renderer, region1, "B");
    renderer->set_text_color(saved_color);
}
