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

// Each framebuffer pixel owns a half-open band of CSS pixels. The pointer lies somewhere in the
// whole CSS pixel reported, so its middle is taken: then the middle of a framebuffer pixel shown
// at least one CSS pixel large comes back as that pixel wherever the canvas lies. A canvas with
// no size yet is taken as shown at its own size.
int32_t to_framebuffer(double css, double css_extent, int extent) {
    const double middle = css + 0.5;
    const double scaled = css_extent > 0 ? std::floor(middle * extent / css_extent)
                                         : std::floor(middle);
    if (!(scaled > 0)) return 0;  // also NaN
    if (scaled > extent - 1) return extent - 1;
    return int32_t(scaled);
}

}  // namespace

WindowEvent mouse_press_on_canvas(double x, double y, double css_width, double css_height,
                                  int width, int height) {
    return WindowEvent::mouse_pressed(to_framebuffer(x, css_width, width),
                                      to_framebuffer(y, css_height, height));
}
