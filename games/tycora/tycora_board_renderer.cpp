/*
 * Turns a screen size and the player records into the ring of board tiles. draw_board_perimeter
 * works out a rectangle for each tile index in range and passes it to draw_tile, which adds the
 * fill or frame, a street's group band, the short label and the tokens. Owners are looked up
 * afresh in the players' property lists, so nothing is cached between calls. What carries over
 * from tile to tile is the renderer's text colour, which draw_tile switches on filled tiles and
 * puts back before it returns.
 */
#include "games/tycora/tycora_board_renderer.h"

#include <cstdio>

#include "games/tycora/tycora_data.h"
#include "graphics/low_level_render.h"

namespace {

constexpr int BAND = 10;

// A start above the end wraps past Go: 35 to 4 takes 35 to 39 and 0 to 4.
bool in_drawn_range(int tile, int range_start, int range_end) {
    if (range_start == -1 || range_end == -1) return true;
    if (range_start <= range_end) return tile >= range_start && tile <= range_end;
    return tile >= range_start || tile <= range_end;
}

// Short label of a tile: corners by their first three letters, other tiles by their initials.
int build_abbreviation(char out[10], const char* name, bool is_corner, bool marked,
                       bool foreign_owner) {
    // The longest result is a dash, a star, three letters and a dash: six characters plus the
    // terminator, which fits the buffer of ten.
    int n = 0;
    if (marked) out[n++] = '-';
    if (foreign_owner) out[n++] = '*';
    if (!name) name = "";
    if (is_corner) {
        for (int k = 0; k < 3 && name[k]; ++k) out[n++] = name[k];
    } else if (name[0]) {
        out[n++] = name[0];
        // The search stops at the first space, so "St. Charles Place" gives SC and a one-word name
        // keeps a single letter.
        for (const char* p = name; *p; ++p) {
            if (*p == ' ') {
                if (p[1]) out[n++] = p[1];
                break;
            }
        }
    }
    if (marked) out[n++] = '-';
    out[n] = '\0';
    for (int k = 0; k < n; ++k)
        if (out[k] >= 'a' && out[k] <= 'z') out[k] = char(out[k] - 'a' + 'A');
    return n;
}

}  // namespace

void TycoraBoardRenderer::draw_board_perimeter(LowLevelRenderer* renderer, int width, int height,
                                               const Player* players, int num_players,
                                               int highlight_tile, int owner_filter,
                                               int range_start, int range_end) {
    if (!renderer) return;
    const int cw = width / 7, ch = height / 7;
    // Integer division drops pixels: a width of 800 gives corners of 114 and tiles of 63, and the
    // 5 left over form a gap before the corner that ends the row.
    const int sw = (width - 2 * cw) / 9, sh = (height - 2 * ch) / 9;
    for (int i = 0; i < TYCORA_BOARD_SIZE; ++i) {
        if (!in_drawn_range(i, range_start, range_end)) continue;
        int x, y, w, h, side;
        if (i == 0) {
            x = width - cw, y = height - ch, w = cw, h = ch, side = 0;
        } else if (i < 10) {
            x = width - cw - i * sw, y = height - ch, w = sw, h = ch, side = 0;
        } else if (i == 10) {
            x = 0, y = height - ch, w = cw, h = ch, side = 1;
        } else if (i < 20) {
            x = 0, y = height - ch - (i - 10) * sh, w = cw, h = sh, side = 1;
        } else if (i == 20) {
            x = 0, y = 0, w = cw, h = ch, side = 2;
        } else if (i < 30) {
            x = cw + (i - 21) * sw, y = 0, w = sw, h = ch, side = 2;
        } else if (i == 30) {
            x = width - cw, y = 0, w = cw, h = ch, side = 3;
        } else {
            x = width - cw, y = ch + (i - 31) * sh, w = cw, h = sh, side = 3;
        }
        draw_tile(renderer, x, y, w, h, i, i % 10 == 0, players, num_players, side,
                  highlight_tile, owner_filter);
    }
}

void TycoraBoardRenderer::draw_tile(LowLevelRenderer* renderer, int x, int y, int w, int h,
                                    int tile_index, bool is_corner, const Player* players,
                                    int num_players, int side, int highlight_tile,
                                    int owner_filter) {
    if (!renderer || tile_index < 0 || tile_index >= TYCORA_BOARD_SIZE) return;
    const BoardTile& tile = TYCORA_BOARD[tile_index];
    const int owner = find_tile_owner(players, num_players, tile_index);
    // With an owner filter the fill marks that seat's tiles, and the highlighted tile is told
    // apart by dashes around its label instead.
    const bool highlighted =
        owner_filter != -1 ? owner == owner_filter : tile_index == highlight_tile;

    if (highlighted) {
        renderer->draw_filled_rectangle(x, y, w, h, true, 1);
        renderer->set_text_color(false);
    } else {
        renderer->draw_rectangle(x, y, w, h, true, 1);
    }
    int tx = x, ty = y, tw = w, th = h;

    // The band lies on the edge facing the board's centre, and the label area shrinks by the same
    // amount so that the label and tokens stay clear of it.
    if (tile.type == PROPERTY && !is_corner) {
        int bx = x, by = y, bw = w, bh = h;
        switch (side) {
        case 0: bh = BAND; ty = y + BAND; th = h - BAND; break;
        case 1: bx = x + w - BAND; bw = BAND; tw = w - BAND; break;
        case 2: by = y + h - BAND; bh = BAND; th = h - BAND; break;
        default: bw = BAND; tx = x + BAND; tw = w - BAND; break;
        }
        // The band takes the opposite colour of the tile's fill, so the text colour flips for the
        // group number and flips back for the label.
        renderer->draw_filled_rectangle(bx, by, bw, bh, !highlighted, 1);
        renderer->set_text_color(highlighted);
        char label[4];
        snprintf(label, sizeof label, "%d", int(tile.group));
        renderer->draw_string_scaled(bx + (bw - 6) / 2, by + (bh - 8) / 2, label, 1, 1);
        renderer->set_text_color(!highlighted);
    }

    const bool marked = tile_index == highlight_tile && owner_filter != -1;
    const bool foreign_owner = owner != -1 && owner_filter != -1 && owner != owner_filter;
    char abbreviation[10];
    const int length = build_abbreviation(abbreviation, tile.name, is_corner, marked, foreign_owner);
    renderer->draw_string_scaled(tx + (tw - 6 * length) / 2, ty + (th - 8) / 2, abbreviation, 1, 1);

    if (players) {
        int drawn = 0;
        // Tokens sharing a tile sit side by side in seat order, the first 2 pixels in and the
        // second 10.
        for (int seat = 0; seat < num_players; ++seat) {
            if (players[seat].position != tile_index) continue;
            const char token[2] = {player_token_char(&players[seat]), '\0'};
            renderer->draw_string_scaled(tx + 2 + 8 * drawn, ty + 2, token, 1, 1);
            ++drawn;
        }
    }

    if (highlighted) renderer->set_text_color(true);
}
