/*
 * Checks how card texts are broken into lines and how the two card modals react to input and draw
 * themselves. The text tests collect every line the wrapper yields and compare it with lines
 * written out by hand. The drawing tests build the expected 400 x 300 image from hand-computed
 * coordinates on a second screen and compare its lit pixels with the modal's own output. The input
 * test gives each row fresh modals, because a dismissal stays set in the object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/tycora/card_modal_games.h"
#include "games/tycora/card_text_wrap.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_pictures.h"
#include "games/tycora/tycora_test_support.h"
#include "host/input_manager.h"

namespace {

// Runs the wrapper until next() returns false and copies each slice, given as a byte offset and
// length into the text. A null text ends the loop before the pointer is used. The default of 22
// bytes is the limit the line tables below are written for.
std::vector<std::string> wrap(const char* text, int bytes_per_line = 22) {
    CardTextWrapper wrapper(text, bytes_per_line);
    std::vector<std::string> lines;
    int start = 0, length = 0;
    while (wrapper.next(start, length)) lines.emplace_back(text + start, size_t(length));
    return lines;
}

using Lines = std::vector<std::string>;

// A line ends at the last blank that leaves at most 22 bytes before it, and that blank is dropped.
// "Advance to nearest" is 18 bytes and adding " Utility." would make 27, so the break falls after
// "nearest". Only when no such blank exists is a word cut at the limit.
TEST(TycoraCardText, Wrapping) {
    const struct {
        const char* text;
        Lines lines;
    } rows[] = {
        {"Advance to Go", {"Advance to Go"}},
        {"Advance to nearest Utility. If unowned, buy it. If owned, pay 10x dice.",
         {"Advance to nearest", "Utility. If unowned,", "buy it. If owned, pay", "10x dice."}},
        {"Make general repairs - $25 per house, $100 per hotel",
         {"Make general repairs -", "$25 per house, $100", "per hotel"}},
        {"Advance to nearest Railroad. If unowned, buy it. If owned, pay twice rental.",
         {"Advance to nearest", "Railroad. If unowned,", "buy it. If owned, pay", "twice rental."}},
        // Exactly 22 bytes before a blank stay one line.
        {"abcdefghij klmnopqrstu vw", {"abcdefghij klmnopqrstu", "vw"}},
        // A 23-byte word is cut hard after 22 bytes.
        {"ABCDEFGHIJKLMNOPQRSTUVW end", {"ABCDEFGHIJKLMNOPQRSTUV", "W end"}},
        {"ab ABCDEFGHIJKLMNOPQRSTUVW", {"ab", "ABCDEFGHIJKLMNOPQRSTUV", "W"}},
        // Only one blank is dropped at a break; one before the break stays on its line.
        {"abcdefghijklmnopqrstuv  xyz", {"abcdefghijklmnopqrstuv", " xyz"}},
        {"abcdefghijklmnopqrst  xyz", {"abcdefghijklmnopqrst ", "xyz"}},
        // Lengths count bytes: the en dash takes three.
        {"Doctor's fees \xE2\x80\x93 Pay $50", {"Doctor's fees \xE2\x80\x93 Pay", "$50"}},
        {"Go to jail \xE2\x80\x93 Do not pass Go, do not collect $200",
         {"Go to jail \xE2\x80\x93 Do not", "pass Go, do not", "collect $200"}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(wrap(row.text), row.lines);
    }
    // The four wrapped lines have 18, 21, 21 and 13 bytes; with the three dropped blanks that
    // makes 76.
    EXPECT_EQ(strlen(CHANCE_DECK[3].text), 76u);
    EXPECT_EQ(wrap(nullptr), Lines{});
    // Too narrow a box still advances, one byte a line.
    EXPECT_EQ(wrap("ab c", 0), (Lines{"a", "b", "c"}));
}

TEST(TycoraCardText, EveryCardFitsItsLines) {
    for (const ChanceCard& card : CHANCE_DECK) {
        std::string joined;
        for (const std::string& line : wrap(card.text)) {
            EXPECT_LE(line.size(), 22u) << card.text;
            // Joining with one blank gives back the original text only if each break dropped
            // exactly one blank and no word was cut, so this also shows that no Chance text needs
            // a hard cut.
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, card.text);
    }
}

TEST(TycoraCardModal, InputTable) {
    const struct {
        InputType type;
        bool result;
    } rows[] = {{BUTTON_0, true}, {BUTTON_1, true}, {TOUCH_DOWN, false}, {FRAME_TICK, false},
                {NONE, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // The renderer is null, so init() and update() have to work without drawing. The event
        // point (100, 100) lies inside the card box, which shows that even a touch on the card
        // does not dismiss it.
        ChanceModalGame chance(400, 300, nullptr, nullptr, nullptr, &CHANCE_DECK[0], nullptr, 0, 0);
        CommunityChestModalGame chest(400, 300, nullptr, nullptr, nullptr, &COMMUNITY_DECK[0],
                                      nullptr, 0, 0);
        chance.init();
        chest.init();
        EXPECT_EQ(chance.update(event_of(row.type, 100, 100)), row.result);
        EXPECT_EQ(chest.update(event_of(row.type, 100, 100)), row.result);
        EXPECT_EQ(chance.is_dismissed(), row.result);
        EXPECT_EQ(chest.is_dismissed(), row.result);
    }
    ChanceModalGame chance(400, 300, nullptr, nullptr, nullptr, &CHANCE_DECK[0], nullptr, 0, 0);
    CommunityChestModalGame chest(400, 300, nullptr, nullptr, nullptr, &COMMUNITY_DECK[0], nullptr,
                                  0, 0);
    // The type numbers are pinned as plain values, so a change in the numbering shows up here.
    EXPECT_EQ(chance.get_type(), 4);
    EXPECT_EQ(chest.get_type(), 5);
}

// Draws the expected modal. The 282 x 212 box is centred: (400 - 282) / 2 = 59 and (300 - 212) / 2
// = 44. Size 2 glyphs are 12 pixels wide, so the caller's title_x follows from the title length:
// "CHANCE" takes 72 pixels and starts at (400 - 72) / 2 = 164.
void draw_reference(ReferenceScreen& ref, const char* title, int title_x, const Lines& lines,
                    const uint8_t* picture) {
    ref.r().draw_filled_rectangle(59, 44, 282, 212, false, 0);
    ref.frame(59, 44, 282, 212, 1);
    ref.fill(61, 46, 278, 30, true);
    ref.text(title_x, 54, title, 2, false);
    int y = 89;
    for (const std::string& line : lines) {
        // Centred by byte count: a 21-byte line is 252 pixels wide and starts at 59 + 15 = 74.
        ref.text(59 + (282 - 12 * int(line.size())) / 2, y, line.c_str(), 2);
        y += 18;
    }
    // A fourth text line covers rows 143 to 158 and so reaches past the picture's top row at 151.
    // That overlap is part of the expected image.
    ref.r().draw_bitmap(picture, 236, 151, 100, 100, true);
    ref.text(128, 236, "Press BUTTON", 2);
}

TEST(TycoraCardModal, DrawnChanceCard) {
    Player players[2];
    seat_two_players(players);
    players[0].position = 36;
    TestScreen screen;
    InputManager input;
    ChanceModalGame modal(400, 300, &screen.renderer, nullptr, &input, &CHANCE_DECK[3], players, 2,
                          36);
    modal.init();
    modal.draw();
    ReferenceScreen ref;
    // The modal's last constructor argument appears as the marked tile on the ring, here 36, and
    // the -1 after it names no current player. The ring leaves columns 57 to 342 and rows 42 to
    // 257 free, so the box fits inside it.
    TycoraBoardRenderer::draw_board_perimeter(&ref.r(), 400, 300, players, 2, 36, -1, -1, -1);
    // Four lines, the last at y + 99.
    draw_reference(ref, "CHANCE", 164,
                   {"Advance to nearest", "Railroad. If unowned,", "buy it. If owned, pay",
                    "twice rental."},
                   epd_bitmap_Chance);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
    // Rows 143 to 150 lie above the picture, so ink here can only come from the fourth text line.
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 63, 143, 335, 150).empty());
    EXPECT_TRUE(screen.renderer.get_current_text_color());
}

TEST(TycoraCardModal, DrawnCommunityCardWithoutBoard) {
    TestScreen screen;
    CommunityChestModalGame modal(400, 300, &screen.renderer, nullptr, nullptr,
                                  &COMMUNITY_DECK[0], nullptr, 2, 0);
    // draw() is called without init() and with null players, so the board is left out although the
    // count is 2.
    modal.draw();
    ReferenceScreen ref;
    draw_reference(ref, "COMMUNITY CHEST", 110, {"Advance to Go (Collect", "$200)"},
                   epd_bitmap_CommunityChest);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());

    // A count of 0 also leaves the board out; "Advance to Go" is one line centred by 13 bytes.
    Player players[2];
    seat_two_players(players);
    ChanceModalGame chance(400, 300, &screen.renderer, nullptr, nullptr, &CHANCE_DECK[0], players,
                           0, 0);
    chance.draw();
    ReferenceScreen ref2;
    draw_reference(ref2, "CHANCE", 164, {"Advance to Go"}, epd_bitmap_Chance);
    // The second modal draws over the first on the same screen, so this match also requires that
    // nothing of the community card remains.
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref2.lit());
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 59 + (282 - 156) / 2, 89, 200, 104).empty());
}

TEST(TycoraCardModal, NarrowAndWideScreens) {
    // Too narrow for a glyph per line: still finishes. Wide: a line is cut to its buffer.
    const std::string long_word(200, 'x');
    // The card keeps only a pointer to the text, so long_word has to outlive it.
    const ChanceCard long_card = {long_word.c_str(), ChanceAction::COLLECT, 1, 0};
    for (int width : {20, 1200}) {
        TestScreen screen(width, 300);
        ChanceModalGame modal(uint16_t(width), 300, &screen.renderer, nullptr, nullptr, &long_card,
                              nullptr, 0, 0);
        // No pixels are compared; the test passes when draw() returns at both widths.
        modal.draw();
    }
}

}  // namespace
