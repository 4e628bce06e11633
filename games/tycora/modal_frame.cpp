/*
 * Shared layout and drawing for the modal screens; the drawing functions use the renderer
 * unchecked, so callers must test it first.
 */
#include "games/tycora/modal_frame.h"

#include "graphics/low_level_render.h"

ModalBox ring_inset_box(int width, int height) {
    // A 400 x 300 screen gives tw = 57 and th = 42, so the box is 282 x 212 at (59, 44).
    const int tw = width / 7, th = height / 7;
    return {tw + 2, th + 2, width - 2 * tw - 4, height - 2 * th - 4};
}

void draw_double_frame(LowLevelRenderer* renderer, const ModalBox& box, int title_height) {
    // Filled first, to wipe whatever was drawn behind the box before the borders go on.
    renderer->draw_filled_rectangle(box.x, box.y, box.w, box.h, false, 0);
    renderer->draw_rectangle(box.x, box.y, box.w, box.h, true, 2);
    renderer->draw_rectangle(box.x + 3, box.y + 3, box.w - 6, box.h - 6, true, 1);
    renderer->draw_filled_rectangle(box.x + 4, box.y + 4, box.w - 8, title_height, true, 1);
}

void draw_inverse_text(LowLevelRenderer* renderer, int x, int y, const char* text, int scale) {
    renderer->set_text_color(false);
    renderer->draw_string_scaled(x, y, text, scale, 1);
    renderer->set_text_color(true);
}

int centred_x(int x, int w, int length, int scale) {
    return x + (w - 6 * scale * length) / 2;
}
