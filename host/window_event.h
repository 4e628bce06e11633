#pragma once
#include <cstdint>

// A desktop window event as the frame loop sees it, free of any windowing library. Mouse
// positions are already mapped to framebuffer pixels and limited to the signed 16-bit range.
// EXPOSED: the window may have lost its picture (resized, focused, the pointer came back), so the
// next frame must be shown again; it carries no input.
struct WindowEvent {
    enum Kind { CLOSED, MOUSE_PRESSED, KEY_PRESSED, EXPOSED, OTHER };
    enum Key { KEY_SPACE, KEY_ENTER, KEY_ESCAPE, KEY_OTHER };

    Kind kind = OTHER;
    int32_t x = 0;
    int32_t y = 0;
    Key key = KEY_OTHER;

    static WindowEvent closed() { return {CLOSED, 0, 0, KEY_OTHER}; }
    static WindowEvent mouse_pressed(int32_t x, int32_t y) { return {MOUSE_PRESSED, x, y, KEY_OTHER}; }
    static WindowEvent key_pressed(Key key) { return {KEY_PRESSED, 0, 0, key}; }
    static WindowEvent exposed() { return {EXPOSED, 0, 0, KEY_OTHER}; }
    static WindowEvent other() { return {}; }
};
