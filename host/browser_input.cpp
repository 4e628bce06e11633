#include "host/browser_input.h"

#include <cmath>
#include <cstring>

std::optional<WindowEvent::Key> device_key_of(const char* dom_key) {
    if (strcmp(dom_key, " ") == 0) return WindowEvent::KEY_SPACE;
    if (strcmp(dom_key, "Enter") == 0) return WindowEvent::KEY_ENTER;
    if (strcmp(dom_key, "Escape") == 0) return WindowEvent::KEY_ESCAPE;
    return std::nullopt;
}

namespace {

// Rounds down, so that each framebuffer pixel owns a half-open band of CSS pixels; a canvas
// with no size yet is taken as shown at its own size.
int32_t to_framebuffer(int32_t css, double css_extent, int extent) {
    if (!(css_extent > 0)) return css;
    const double scaled = std::floor(double(css) * extent / css_extent);
    // The frame loop saturates to 16 bits anyway; this only keeps the conversion defined.
    if (scaled < INT32_MIN) return INT32_MIN;
    if (scaled > INT32_MAX) return INT32_MAX;
    return int32_t(scaled);
}

}  // namespace

WindowEvent mouse_press_on_canvas(int32_t x, int32_t y, double css_width, double css_height,
                                  int width, int height) {
    return WindowEvent::mouse_pressed(to_framebuffer(x, css_width, width),
                                      to_framebuffer(y, css_height, height));
}
