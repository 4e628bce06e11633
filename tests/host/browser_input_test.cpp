#include "host/browser_input.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(BrowserInputTest, OnlySpaceEnterAndEscapeAreDeviceKeys) {
    const struct {
        const char* dom_key;
        std::optional<WindowEvent::Key> key;
    } cases[] = {
        {" ", WindowEvent::KEY_SPACE}, {"Enter", WindowEvent::KEY_ENTER},
        {"Escape", WindowEvent::KEY_ESCAPE}, {"enter", std::nullopt}, {"Spacebar", std::nullopt},
        {"a", std::nullopt}, {"Tab", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(device_key_of(c.dom_key), c.key) << '"' << c.dom_key << '"';
}

TEST(BrowserInputTest, PressIsAtTheFramebufferPixelUnderThePointer) {
    const struct {
        double x, y;
        double css_width, css_height;
        int32_t want_x, want_y;
    } cases[] = {
        {0, 0, 800, 600, 0, 0},          {1, 1, 800, 600, 0, 0},
        {2, 3, 800, 600, 1, 1},          {799, 599, 800, 600, 399, 299},
        {5, 7, 400, 300, 5, 7},          {3, 1, 1000, 750, 1, 0},
        {999, 749, 1000, 750, 399, 299}, {100, 99, 200, 150, 201, 199},
        // The middle of the CSS pixel decides: at 1.25 times, CSS pixel 1 lies mostly on pixel 1.
        {1, 2, 500, 375, 1, 2},          {3, 4, 500, 375, 2, 3},
        {5, 7, 0, 0, 5, 7},
        // The canvas' corner at a fraction of a pixel: the whole pixel reported less that corner.
        {-0.5, -0.5, 800, 600, 0, 0},    {1.5, 0.5, 800, 600, 1, 0},
        {532.5, 399.5, 533.5, 400.5, 399, 299},
        {-0.3, -0.3, 533.3, 400.3, 0, 0},
        // Never off the framebuffer, whatever the rounding of the browser's figures.
        {800, 600, 800, 600, 399, 299},  {533.7, 400.7, 533.7, 400.7, 399, 299},
        {-1, -2, 800, 600, 0, 0},        {1e12, -1e12, 1, 1, 399, 0},
        {NAN, NAN, 800, 600, 0, 0},      {5, 7, NAN, NAN, 5, 7},
    };
    for (const auto& c : cases) {
        const WindowEvent event = mouse_press_on_canvas(c.x, c.y, c.css_width, c.css_height, 400, 300);
        EXPECT_EQ(event.kind, WindowEvent::MOUSE_PRESSED);
        EXPECT_EQ(event.x, c.want_x) << c.x << "," << c.y << " on " << c.css_width << "x" << c.css_height;
        EXPECT_EQ(event.y, c.want_y) << c.x << "," << c.y << " on " << c.css_width << "x" << c.css_height;
    }
}
