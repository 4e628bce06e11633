#pragma once
#include <cstdint>

class InputManager;
class LowLevelRenderer;

// Places the two on-screen buttons "A" (BUTTON_0) and "B" (BUTTON_1) of the board game and draws
// them. The regions themselves live in the InputManager.
class ModalButtonHelper {
public:
    // Below 480 pixels of width the buttons form a strip just right of the screen, up to x = 480;
    // wider screens get two 60 x 60 buttons inside the screen.
    static void set_tycora_regions(InputManager* input, uint16_t width, uint16_t height);
    // Draws both regions as bordered, labelled buttons; leaves the text colour as it found it.
    static void draw_virtual_buttons(LowLevelRenderer* renderer, const InputManager* input);
};
