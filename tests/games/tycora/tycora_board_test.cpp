#include <gtest/gtest.h>

#include <set>
#include <string>

#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_test_support.h"

namespace {

struct Rect {
    int x, y, w, h;
};

// Where each tile lies on the 400 x 300 screen (computed by hand from the ring layout).
Rect tile_rect_400x300(int i) {
    if (i == 0) return {343, 258, 57, 42};
    if (i < 10) return {343 - 31 * i, 258, 31, 42};
    if (i == 10) return {0, 258, 57, 42};
    if (i < 20) return {0, 258 - 24 * (i - 10), 57, 24};
    if (i == 20) return {0, 0, 57, 42};
    if (i < 30) return {57 + 31 * (i - 21), 0, 31, 42};
    if (i == 30) return {343, 0, 57, 42};
    return {343, 42 + 24 * (i - 31), 57, 24};
}

TEST(TycoraBoardRing, TwelveTileRectangles) {
    const struct {
        int tile;
        Rect rect;
    } rows[] = {
        {0, {343, 258, 57, 42}}, {1, {312, 258, 31, 42}},  {9, {64, 258, 31, 42}},
        {10, {0, 258, 57, 42}},  {11, {0, 234, 57, 24}},   {19, {0, 42, 57, 24}},
        {20, {0, 0, 57, 42}},    {21, {57, 0, 31, 42}},    {29, {305, 0, 31, 42}},
        {30, {343, 0, 57, 42}},  {31, {343, 42, 57, 24}},  {39, {343, 234, 57, 24}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tile);
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, -1, -1,
                                                  row.tile, row.tile);
        const PixelSet lit = lit_pixels(screen.renderer);
        const Rect r = row.rect;
        // The outline is the rectangle's border and nothing is drawn outside it.
        const PixelSet border = rect_outline(r.x, r.y, r.w, r.h);
        EXPECT_EQ(clip_to(lit, r.x, r.y, r.w, r.h).size(), lit.size()) << "pixels outside";
        for (const Pixel& p : border) ASSERT_TRUE(lit.count(p)) << p.first << "," << p.second;
    }
    // Every tile's rectangle follows the layout, and tiles never overlap.
    std::set<Pixel> seen;
    for (int i = 0; i < TYCORA_BOARD_SIZE; ++i) {
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, -1, -1,
                                                  i, i);
        const Rect r = tile_rect_400x300(i);
        const PixelSet lit = lit_pixels(screen.renderer);
        EXPECT_EQ(clip_to(lit, r.x, r.y, r.w, r.h).size(), lit.size()) << i;
        for (const Pixel& p : rect_outline(r.x, r.y, r.w, r.h)) {
            EXPECT_TRUE(lit.count(p)) << i;
            EXPECT_TRUE(seen.insert(p).second) << "tile " << i << " overlaps another";
        }
    }
}

std::set<int> drawn_tiles(int range_start, int range_end) {
    TestScreen screen;
    TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, -1, -1,
                                              range_start, range_end);
    std::set<int> drawn;
    for (int i = 0; i < TYCORA_BOARD_SIZE; ++i) {
        const Rect r = tile_rect_400x300(i);
        if (!lit_pixels_in(screen.renderer, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1).empty())
            drawn.insert(i);
    }
    return drawn;
}

std::set<int> tiles_between(int first, int last) {
    std::set<int> tiles;
    for (int i = first; i <= last; ++i) tiles.insert(i);
    return tiles;
}

TEST(TycoraBoardRing, RangeRules) {
    std::set<int> wrapped = tiles_between(35, 39);
    for (int i = 0; i <= 7; ++i) wrapped.insert(i);
    EXPECT_EQ(drawn_tiles(35, 7), wrapped);
    EXPECT_EQ(drawn_tiles(3, 15), tiles_between(3, 15));
    EXPECT_EQ(drawn_tiles(-1, 15), tiles_between(0, 39));
    EXPECT_EQ(drawn_tiles(3, -1), tiles_between(0, 39));
    EXPECT_EQ(drawn_tiles(-1, -1), tiles_between(0, 39));
    EXPECT_EQ(drawn_tiles(12, 12), std::set<int>{12});
}

TEST(TycoraBoardTile, IndexOutsideTheBoardDrawsNothing) {
    TestScreen screen;
    for (int i : {-1, 40, 1000})
        TycoraBoardRenderer::draw_tile(&screen.renderer, 10, 10, 50, 40, i, false, nullptr, 0, 0,
                                       -1, -1);
    EXPECT_TRUE(lit_pixels(screen.renderer).empty());
}

// A street's band faces the middle of the board: the pixels of the band, its group digit
// (drawn in false) and the abbreviation in the remaining text box.
TEST(TycoraBoardTile, BandsOnEachSide) {
    const struct {
        int tile;
        Rect band;
        Rect text_box;
        const char* label;
        const char* abbreviation;
    } rows[] = {
        {1, {312, 258, 31, 10}, {312, 268, 31, 32}, "1", "MA"},    // bottom row: band on top
        {11, {47, 234, 10, 24}, {0, 234, 47, 24}, "3", "SC"},      // left column: right edge
        {21, {57, 32, 31, 10}, {57, 0, 31, 32}, "5", "KA"},        // top row: bottom edge
        {31, {343, 42, 10, 24}, {353, 42, 47, 24}, "7", "PA"},     // right column: left edge
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tile);
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, -1, -1,
                                                  row.tile, row.tile);
        const Rect r = tile_rect_400x300(row.tile);
        const Rect b = row.band, t = row.text_box;
        const PixelSet label =
            text_pixels(b.x + (b.w - 6) / 2, b.y + (b.h - 8) / 2, row.label, 1);
        const PixelSet abbreviation = text_pixels(
            t.x + (t.w - 6 * int(strlen(row.abbreviation))) / 2, t.y + (t.h - 8) / 2,
            row.abbreviation, 1);
        const PixelSet wanted = set_union(
            set_union(rect_outline(r.x, r.y, r.w, r.h),
                      set_minus(rect_fill(b.x, b.y, b.w, b.h), label)),
            abbreviation);
        EXPECT_PIXELS(lit_pixels(screen.renderer), wanted);
        EXPECT_TRUE(screen.renderer.get_current_text_color());
    }
}

TEST(TycoraBoardTile, OnlyStreetsHaveBands) {
    for (int tile : {0, 2, 4, 5, 7, 10, 12, 20, 28, 30, 38}) {
        SCOPED_TRACE(tile);
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, -1, -1,
                                                  tile, tile);
        const Rect r = tile_rect_400x300(tile);
        // Inside the outline only the abbreviation's glyphs: no row is lit across its width.
        const PixelSet inside = lit_pixels_in(screen.renderer, r.x + 1, r.y + 1, r.x + r.w - 2,
                                              r.y + r.h - 2);
        EXPECT_LT(inside.size(), 80u);
        EXPECT_FALSE(inside.empty());
    }
}

// The ink inside a tile's text box (outline excluded): lit pixels, or unlit ones on a filled
// (highlighted) tile.
PixelSet text_box_ink(const LowLevelRenderer& renderer, const Rect& t, bool highlighted) {
    if (highlighted) return unlit_pixels_in(renderer, t.x + 1, t.y + 1, t.w - 2, t.h - 2);
    return lit_pixels_in(renderer, t.x + 1, t.y + 1, t.x + t.w - 2, t.y + t.h - 2);
}

// The abbreviation centred in the text box, as far as it lies inside the outline.
PixelSet centred_label(const Rect& t, const std::string& text) {
    return clip_to(text_pixels(t.x + (t.w - 6 * int(text.size())) / 2, t.y + (t.h - 8) / 2,
                               text.c_str(), 1),
                   t.x + 1, t.y + 1, t.w - 2, t.h - 2);
}

// The text box of a tile: the rectangle less a street's band, by the side the tile is on.
Rect text_box_of(int tile) {
    const Rect r = tile_rect_400x300(tile);
    if (TYCORA_BOARD[tile].type != PROPERTY) return r;
    if (tile < 10) return {r.x, r.y + 10, r.w, r.h - 10};
    if (tile < 20) return {r.x, r.y, r.w - 10, r.h};
    if (tile < 30) return {r.x, r.y, r.w, r.h - 10};
    return {r.x + 10, r.y, r.w - 10, r.h};
}

TEST(TycoraBoardTile, Abbreviations) {
    const struct {
        int tile;
        const char* text;
    } rows[] = {
        {0, "GO"},  {10, "JAI"}, {20, "FRE"}, {30, "GO "}, {1, "MA"},  {11, "SC"},
        {25, "B&"}, {7, "C"},    {39, "B"},   {12, "EC"},  {35, "SL"}, {2, "CC"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tile);
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, -1, -1,
                                                  row.tile, row.tile);
        const Rect t = text_box_of(row.tile);
        EXPECT_PIXELS(text_box_ink(screen.renderer, t, false), centred_label(t, row.text));
    }
}

TEST(TycoraBoardTile, OwnerMarksAndDashes) {
    Player players[2];
    seat_two_players(players);
    give_tile(players[0], 1);   // seat 0: Mediterranean Avenue, Reading Railroad
    give_tile(players[0], 5);
    give_tile(players[1], 3);   // seat 1: Baltic Avenue, Income Tax is not ownable, Chance
    give_tile(players[1], 7);
    players[0].position = 20;
    players[1].position = 20;

    const struct {
        int highlight;
        int tile;
        bool highlighted;
        const char* text;
    } rows[] = {
        {1, 1, true, "-MA-"},  // the player's own tile, also the marked one
        {1, 5, true, "RR"},    // the player's own tile
        {1, 3, false, "*BA"},  // the other player's tile
        {1, 6, false, "RI"},   // the bank's tile
        {3, 3, false, "-*BA-"},
        {3, 7, false, "*C"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, players, 2,
                                                  row.highlight, 0, row.tile, row.tile);
        const Rect t = text_box_of(row.tile);
        EXPECT_PIXELS(text_box_ink(screen.renderer, t, row.highlighted),
                      centred_label(t, row.text));
        EXPECT_TRUE(screen.renderer.get_current_text_color());
    }
}

TEST(TycoraBoardTile, HighlightedStreetInvertsBandAndText) {
    TestScreen screen;
    TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, nullptr, 0, 1, -1, 1, 1);
    const Rect r = tile_rect_400x300(1);
    const PixelSet label = text_pixels(312 + (31 - 6) / 2, 258 + (10 - 8) / 2, "1", 1);
    const Rect t = {312, 268, 31, 32};
    // Filled tile, band cleared to false with its digit in true, abbreviation in false.
    const PixelSet wanted = set_union(
        set_minus(set_minus(rect_fill(r.x, r.y, r.w, r.h), rect_fill(312, 258, 31, 10)),
                  centred_label(t, "MA")),
        label);
    EXPECT_PIXELS(lit_pixels(screen.renderer), wanted);
    EXPECT_TRUE(screen.renderer.get_current_text_color());
}

TEST(TycoraBoardTile, TwoTokensSideBySide) {
    Player players[2];
    seat_two_players(players);
    const Rect go = tile_rect_400x300(0);
    const PixelSet tokens = set_union(text_pixels(go.x + 2, go.y + 2, "T", 1),
                                      text_pixels(go.x + 10, go.y + 2, "R", 1));
    for (bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted);
        TestScreen screen;
        TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, players, 2,
                                                  highlighted ? 0 : -1, -1, 0, 0);
        EXPECT_PIXELS(text_box_ink(screen.renderer, go, highlighted),
                      set_union(centred_label(go, "GO"), tokens));
    }
    // A null token shows as P; seats past the count are not shown.
    players[0].token = nullptr;
    TestScreen screen;
    TycoraBoardRenderer::draw_board_perimeter(&screen.renderer, 400, 300, players, 1, -1, -1, 0, 0);
    EXPECT_PIXELS(text_box_ink(screen.renderer, go, false),
                  set_union(centred_label(go, "GO"), text_pixels(go.x + 2, go.y + 2, "P", 1)));
}

TEST(TycoraBoardRing, WholeRingWithoutPlayersMatchesItsTiles) {
    // The ring is the union of its tiles drawn one by one; null players show no tokens.
    TestScreen whole;
    TycoraBoardRenderer::draw_board_perimeter(&whole.renderer, 400, 300, nullptr, 2, 7, -1, -1,
                                              -1);
    TestScreen parts;
    for (int i = 0; i < TYCORA_BOARD_SIZE; ++i)
        TycoraBoardRenderer::draw_board_perimeter(&parts.renderer, 400, 300, nullptr, 0, 7, -1, i,
                                                  i);
    EXPECT_TRUE(lit_pixels(whole.renderer) == lit_pixels(parts.renderer));
    EXPECT_TRUE(whole.renderer.get_current_text_color());
}

}  // namespace
