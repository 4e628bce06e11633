#pragma once

class LowLevelRenderer;

// Rectangle of a modal box in screen pixels.
struct ModalBox {
    int x;
    int y;
    int w;
    int h;
};

// The box inside the board ring: one seventh of the screen in from each edge, plus 2 pixels.
ModalBox ring_inset_box(int width, int height);

// Cleared box with a 2-pixel border, a 1-pixel inner border 3 pixels in, and a filled title bar
// of `title_height` 4 pixels in.
void draw_double_frame(LowLevelRenderer* renderer, const ModalBox& box, int title_height);

// Text in colour false (on a title bar), then the colour back to true.
void draw_inverse_text(LowLevelRenderer* renderer, int x, int y, const char* text, int scale);

// Left edge that centres `length` glyph cells of 6 * scale pixels in the span [x, x + w).
int centred_x(int x, int w, int length, int scale);
