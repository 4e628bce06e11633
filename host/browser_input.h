#pragma once
#include <cstdint>
#include <optional>

#include "host/window_event.h"

// Window events from a web page's DOM events, as the desktop window reports them.

// The device key of a keydown's `key` value (Space, Enter, Escape); none for any other key.
std::optional<WindowEvent::Key> device_key_of(const char* dom_key);

// A mouse press on the canvas, shown css_width × css_height CSS pixels large: a press at the
// framebuffer pixel under the pointer. (x, y) is the pointer as the browser reports it (whole CSS
// pixels) less the canvas' corner, which may lie at a fraction of a pixel. The press stays on the
// framebuffer, where it was made, whatever the rounding of the browser's figures.
WindowEvent mouse_press_on_canvas(double x, double y, double css_width, double css_height,
                                  int width, int height);
