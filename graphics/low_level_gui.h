#pragma once
#include "graphics/font.h"
#include "graphics/low_level_render.h"

// A window's rectangle and title; widgets are placed relative to its top-left corner.
class LowLevelWindow {
public:
    LowLevelWindow(int x, int y, int width, int height, const char* title)
        : x(x), y(y), width(width), height(height), title(title) {}

    int x;
    int y;
    int width;
    int height;
    const char* title;  // not owned
};

// Stateless widget toolkit: every call draws one whole widget from its arguments. A null window
// places the widget as if the window were at (0, 0) and covered the screen.
class LowLevelGUI {
public:
    LowLevelGUI(LowLevelRenderer* renderer, const Font& font) : renderer(renderer), font(&font) {}

    // Draws the window frame and returns its record; the caller owns (deletes) it.
    LowLevelWindow* draw_new_window(int x, int y, int width, int height, const char* title);
    void draw_window(const LowLevelWindow* window);
    void draw_button(const LowLevelWindow* window, int x, int y, const char* label, bool selected,
                     bool rounded);
    void draw_checkbox(const LowLevelWindow* window, int x, int y, const char* label, bool ticked);
    void draw_radio_button(const LowLevelWindow* window, int x, int y, const char* label,
                           bool selected);
    // `label` may be null.
    void draw_slider(const LowLevelWindow* window, int x, int y, int width, int height, int value,
                     const char* label);
    void draw_calendar(const LowLevelWindow* window, int x, int y, int month, int year);
    void draw_textbox(const LowLevelWindow* window, int x, int y, int width, int height,
                      const char* text, bool filled);
    void draw_tab(const LowLevelWindow* window, int x, int y, int width, int height,
                  const char* label, bool active);
    void draw_status_bar(const LowLevelWindow* window, int x, int y, int width, const char* title,
                         const char* subtitle, int percent, const char* right_text);
    void draw_circular_gauge(const LowLevelWindow* window, int x, int y, int width,
                             const char* label, int percent);
    void draw_notification(const LowLevelWindow* window, int x, int y, int width,
                           const char* title, const char* message);
    void draw_large_clock(const LowLevelWindow* window, int x, int y, const char* text);

    LowLevelRenderer* get_renderer() const { return renderer; }
    const Font* get_font() const { return font; }

private:
    LowLevelRenderer* renderer;
    const Font* font;
};

// Returns `window` itself or, when it is null, a new default window (0, 0, screen size,
// "Default Window"); the caller deletes the result exactly when it differs from `window`.
const LowLevelWindow* validate_or_create_window(const LowLevelWindow* window,
                                                LowLevelRenderer* renderer);
