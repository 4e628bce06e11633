#include "host/browser_input.h"

#include <gtest/gtest.h>

#include <climits>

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
        int32_t x, y;
        double css_width, css_height;
        int32_t want_x, want_y;
    } cases[] = {
        {0, 0, 800, 600, 0, 0},          {1, 1, 800, 600, 0, 0},
        {2, 3, 800, 600, 1, 1},          {799, 599, 800, 600, 399, 299},
        {800, 600, 800, 600, 400, 300},  {-1, -2, 800, 600, -1, -1},
        {5, 7, 400, 300, 5, 7},          {3, 2, 1000, 750, 1, 0},
        {999, 749, 1000, 750, 399, 299}, {100, 100, 200, 150, 200, 200},
        {5, 7, 0, 0, 5, 7},              {INT32_MAX, INT32_MIN, 1, 1, INT32_MAX, INT32_MIN},
    };
    for (const auto& c : cases) {
        const WindowEvent event = mouse_press_on_canvas(c.x, c.y, c.css_width, c.css_height, 400, 300);
        EXPECT_EQ(event.kind, WindowEvent::MOUSE_PRESSED);
        EXPECT_EQ(event.x, c.want_x) << c.x << "," << c.y << " on " << c.css_width << "x" << c.css_height;
        EXPECT_EQ(event.y, c.want_y) << c.x << "," << c.y << " on " << c.css_width << "x" << c.css_height;
    }
}
