#pragma once

struct Player;
class LowLevelRenderer;

// Draws the 40 board tiles as a ring along the screen edges: Go bottom right, then right to left
// along the bottom, up the left column, along the top and down the right column.
class TycoraBoardRenderer {
public:
    // `highlight_tile` and `owner_filter` are -1 for none; a range bound of -1 draws all tiles,
    // a start above the end wraps past tile 39. A null `players` shows no owners and no tokens.
    static void draw_board_perimeter(LowLevelRenderer* renderer, int width, int height,
                                     const Player* players, int num_players, int highlight_tile,
                                     int owner_filter, int range_start, int range_end);
    // Side: 0 bottom, 1 left, 2 top, 3 right. Expects text colour true and leaves it true.
    static void draw_tile(LowLevelRenderer* renderer, int x, int y, int w, int h, int tile_index,
                          bool is_corner, const Player* players, int num_players, int side,
                          int highlight_tile, int owner_filter);
};
