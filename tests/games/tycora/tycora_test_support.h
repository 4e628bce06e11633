#pragma once
// Shared helpers for the board game's screen tests: reference text pixels and rectangle sets.
#include <cstring>

#include "games/tycora/tycora_data.h"
#include "graphics/low_level_render.h"
#include "host/input_event.h"
#include "support/pixel_set.h"

// Pixels that `text` lights when drawn alone at (x, y) with the given scale and spacing 1.
inline PixelSet text_pixels(int x, int y, const char* text, int scale, int width = 400,
                            int height = 300) {
    TestScreen screen(width, height);
    screen.renderer.draw_string_scaled(x, y, text, scale, 1);
    return lit_pixels(screen.renderer);
}

inline PixelSet rect_fill(int x, int y, int w, int h) {
    PixelSet set;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) set.insert({xx, yy});
    return set;
}

inline PixelSet rect_outline(int x, int y, int w, int h) {
    PixelSet set = rect_fill(x, y, w, h);
    for (const Pixel& p : rect_fill(x + 1, y + 1, w - 2, h - 2)) set.erase(p);
    return set;
}

inline PixelSet set_union(PixelSet a, const PixelSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

inline PixelSet set_minus(PixelSet a, const PixelSet& b) {
    for (const Pixel& p : b) a.erase(p);
    return a;
}

inline PixelSet clip_to(const PixelSet& set, int x, int y, int w, int h) {
    PixelSet out;
    for (const Pixel& p : set)
        if (p.first >= x && p.first < x + w && p.second >= y && p.second < y + h) out.insert(p);
    return out;
}

// Unlit pixels of a rectangle: the ink of text drawn in false on a filled area.
inline PixelSet unlit_pixels_in(const LowLevelRenderer& renderer, int x, int y, int w, int h) {
    PixelSet set;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            if (!renderer.get_pixel(xx, yy)) set.insert({xx, yy});
    return set;
}

inline void seat_two_players(Player players[2]) {
    init_player(&players[0], 0, "Tovan", "Top Hat");
    init_player(&players[1], 1, "Ravelo", "Racecar");
}

inline void give_tile(Player& player, int tile) {
    player.properties[player.property_count++] = tile;
}

// A reference screen painted from literal coordinates, to compare a modal's whole screen with.
struct ReferenceScreen {
    explicit ReferenceScreen(int width = 400, int height = 300) : screen(width, height) {}
    LowLevelRenderer& r() { return screen.renderer; }
    void fill(int x, int y, int w, int h, bool color) {
        r().draw_filled_rectangle(x, y, w, h, color, 1);
    }
    void frame(int x, int y, int w, int h, int thickness) {
        r().draw_rectangle(x, y, w, h, true, thickness);
    }
    void text(int x, int y, const char* s, int scale, bool color = true) {
        r().set_text_color(color);
        r().draw_string_scaled(x, y, s, scale, 1);
        r().set_text_color(true);
    }
    PixelSet lit() { return lit_pixels(screen.renderer); }
    TestScreen screen;
};

inline InputEvent event_of(InputType type, int16_t x = 0, int16_t y = 0) {
    InputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.valid = true;
    return event;
}
