#pragma once
#include <cstdint>
#include <optional>

#include "host/window_event.h"

// Window events from a web page's DOM events, as the desktop window reports them.

// The device key of a keydown's `key` value (Space, Enter, Escape); none for any other key.
std::optional<WindowEvent::Key> device_key_of(const char* dom_key);

// A mouse press at (x, y) CSS pixels from the canvas' top-left corner, the canvas being shown
// css_width × css_height CSS pixels large: a press at the framebuffer pixel under the pointer.
WindowEvent mouse_press_on_canvas(int32_t x, int32_t y, double css_width, double css_height,
                                  int width, int height);
