/*
 * Checks the fixed game tables and the small functions that work on them: player setup, owner
 * lookup, picture choice, and shuffling and drawing cards. Table tests compare sample rows with
 * literal values and then check rules over whole tables, so a mistyped entry outside the samples
 * can still be caught. A deck's state is held by the caller as an order array plus the index of
 * the next card; a shuffle fills the array and resets the index, and each draw advances it. The
 * shuffle takes its numbers from the global rand(), so the deck tests seed it before comparing
 * orders.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "games/tycora/tycora_data.h"
#include "games/tycora/tycora_pictures.h"

namespace {

// Expected values for one board tile; first_rent stands for rent[0] alone, and the full rent row
// is checked on Boardwalk.
struct TileRow {
    int index;
    const char* name;
    TileType type;
    int price;
    int first_rent;
    int group;
};

TEST(TycoraBoardTable, RowsReadBack) {
    const TileRow rows[] = {
        {0, "Go", GO, 0, 0, 0},
        {1, "Mediterranean Avenue", PROPERTY, 60, 2, 1},
        {4, "Income Tax", TAX, 200, 0, 0},
        {5, "Reading Railroad", RAILROAD, 200, 0, 9},
        {12, "Electric Company", UTILITY, 150, 0, 10},
        {25, "B. & O. Railroad", RAILROAD, 200, 0, 9},
        {30, "Go To Jail", GO_TO_JAIL, 0, 0, 0},
        {33, "Community Chest", COMMUNITY_CHEST, 0, 0, 0},
        {37, "Park Place", PROPERTY, 350, 35, 8},
        {38, "Luxury Tax", TAX, 100, 0, 0},
        {39, "Boardwalk", PROPERTY, 400, 50, 8},
    };
    for (const TileRow& row : rows) {
        const BoardTile& tile = TYCORA_BOARD[row.index];
        SCOPED_TRACE(row.index);
        EXPECT_STREQ(tile.name, row.name);
        EXPECT_EQ(tile.type, row.type);
        EXPECT_EQ(tile.price, row.price);
        EXPECT_EQ(tile.rent[0], row.first_rent);
        EXPECT_EQ(tile.group, row.group);
    }
    const BoardTile& boardwalk = TYCORA_BOARD[39];
    const int rents[6] = {50, 200, 600, 1400, 1700, 2000};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(boardwalk.rent[k], rents[k]);
    EXPECT_STREQ(boardwalk.color, "#0072bb");
    // group_index counts from 1 in board order: Boardwalk is the second of its two streets, and
    // tile 35 is the fourth railroad.
    EXPECT_EQ(boardwalk.group_index, 2);
    EXPECT_EQ(boardwalk.group_size, 2);
    EXPECT_EQ(boardwalk.house_cost, 200);
    EXPECT_STREQ(TYCORA_BOARD[11].color, "#d93a96");
    EXPECT_EQ(TYCORA_BOARD[35].group_index, 4);
}

// Walks the board once for rules that depend on a tile's type, then once per group for rules that
// link tiles to each other. New or edited rows have to satisfy both parts.
TEST(TycoraBoardTable, InvariantsOverAllRows) {
    int streets = 0, railroads = 0, utilities = 0, purchasable = 0;
    for (int i = 0; i < TYCORA_BOARD_SIZE; ++i) {
        const BoardTile& tile = TYCORA_BOARD[i];
        SCOPED_TRACE(i);
        ASSERT_NE(tile.name, nullptr);
        // Corners are tiles 0, 10, 20 and 30.
        EXPECT_EQ(tile.is_corner, i % 10 == 0);
        if (tile.type == PROPERTY) {
            ++streets;
            EXPECT_GE(tile.group, 1);
            EXPECT_LE(tile.group, 8);
            ASSERT_NE(tile.color, nullptr);
            EXPECT_EQ(strlen(tile.color), 7u);
            EXPECT_EQ(tile.color[0], '#');
            EXPECT_GT(tile.house_cost, 0);
            // Rents have to rise strictly from rent[0] to rent[5]; equal neighbours fail too.
            for (int k = 1; k < 6; ++k) EXPECT_GT(tile.rent[k], tile.rent[k - 1]);
        } else {
            EXPECT_EQ(tile.color, nullptr);
            EXPECT_EQ(tile.house_cost, 0);
            for (int k = 0; k < 6; ++k) EXPECT_EQ(tile.rent[k], 0);
        }
        if (tile.type == RAILROAD) {
            ++railroads;
            EXPECT_EQ(tile.group, 9);
            EXPECT_EQ(tile.price, 200);
        }
        if (tile.type == UTILITY) {
            ++utilities;
            EXPECT_EQ(tile.group, 10);
        }
        if (is_purchasable(tile.type)) {
            ++purchasable;
            EXPECT_GT(tile.price, 0);
            EXPECT_GE(tile.group_index, 1);
            EXPECT_LE(tile.group_index, tile.group_size);
        } else {
            EXPECT_EQ(tile.group, 0);
            EXPECT_EQ(tile.group_index, 0);
            EXPECT_EQ(tile.group_size, 0);
            // Tax tiles are the exception: they cannot be bought, yet price holds a number, such
            // as 200 for Income Tax.
            if (tile.type != TAX) {
                EXPECT_EQ(tile.price, 0);
            }
        }
    }
    EXPECT_EQ(streets, 22);
    EXPECT_EQ(railroads, 4);
    EXPECT_EQ(utilities, 2);
    // 22 streets, 4 railroads and 2 utilities make 28, so no other tile type counts as
    // purchasable.
    EXPECT_EQ(purchasable, 28);
    // Each group's size matches the number of its tiles and its indices run 1..size in order.
    for (int group = 1; group <= 10; ++group) {
        // Two passes are needed because the group's size is known only after the whole board has
        // been scanned.
        int seen = 0;
        for (const BoardTile& tile : TYCORA_BOARD)
            if (tile.group == group) {
                // The increment sits inside the check and runs once per matching tile. The
                // railroads at 5, 15, 25 and 35 have to carry 1, 2, 3 and 4, which leaves seen at
                // 4 for the size check.
                EXPECT_EQ(tile.group_index, ++seen) << tile.name;
            }
        for (const BoardTile& tile : TYCORA_BOARD)
            if (tile.group == group) {
                EXPECT_EQ(tile.group_size, seen) << tile.name;
            }
    }
}

TEST(TycoraCardTables, RowsReadBack) {
    EXPECT_STREQ(CHANCE_DECK[0].text, "Advance to Go");
    EXPECT_EQ(CHANCE_DECK[2].action, ChanceAction::ADVANCE_TO);
    EXPECT_EQ(CHANCE_DECK[2].value, CHANCE_NEAREST_UTILITY);
    EXPECT_EQ(CHANCE_DECK[3].value, CHANCE_NEAREST_RAILROAD);
    EXPECT_EQ(strlen(CHANCE_DECK[3].text), 76u);
    EXPECT_EQ(CHANCE_DECK[7].action, ChanceAction::GO_BACK);
    EXPECT_EQ(CHANCE_DECK[7].value, 3);
    EXPECT_EQ(CHANCE_DECK[9].action, ChanceAction::REPAIRS);
    EXPECT_EQ(CHANCE_DECK[9].value, 25);
    EXPECT_EQ(CHANCE_DECK[9].value2, 100);
    EXPECT_EQ(CHANCE_DECK[13].action, ChanceAction::PAY_EACH_PLAYER);
    // The en dash is written as its three UTF-8 bytes. The blank after \x93 also ends the escape,
    // since a hex escape takes in every hex digit that follows it.
    EXPECT_STREQ(CHANCE_DECK[13].text,
                 "Elected chairman of the board \xE2\x80\x93 pay each player $50");
    EXPECT_STREQ(CHANCE_DECK[15].text, "You have won a crossword competition - collect $100");

    EXPECT_EQ(COMMUNITY_DECK[4].action, CommunityAction::GO_TO_JAIL);
    // The two decks use separate enums with their own numbering, so a number cast from one must
    // not be read as the other. Reordering either enum can break these checks.
    EXPECT_EQ(static_cast<int>(COMMUNITY_DECK[4].action), 4);
    EXPECT_EQ(static_cast<int>(CHANCE_DECK[8].action), 5);
    EXPECT_EQ(COMMUNITY_DECK[5].action, CommunityAction::COLLECT_FROM_EACH);
    EXPECT_EQ(COMMUNITY_DECK[5].value, 10);
    EXPECT_STREQ(COMMUNITY_DECK[2].text, "Doctor's fees \xE2\x80\x93 Pay $50");
    EXPECT_EQ(COMMUNITY_DECK[12].value2, 115);
    EXPECT_STREQ(COMMUNITY_DECK[16].text, "Holiday Fund matures - Receive $100");
}

TEST(TycoraCardTables, ActionValuesInRange) {
    int dashes = 0;
    for (const ChanceCard& card : CHANCE_DECK) {
        SCOPED_TRACE(card.text);
        const int action = static_cast<int>(card.action);
        EXPECT_GE(action, 0);
        EXPECT_LE(action, 7);
        if (card.action == ChanceAction::ADVANCE_TO) {
            // Tile indices run from 0 to 39. The bound of -2 also admits the negative codes a
            // Chance card may use in place of a fixed tile, whereas Community cards below have to
            // name a real tile.
            EXPECT_GE(card.value, -2);
            EXPECT_LT(card.value, TYCORA_BOARD_SIZE);
        } else if (card.action == ChanceAction::GO_TO_JAIL ||
                   card.action == ChanceAction::GET_OUT_OF_JAIL_FREE) {
            EXPECT_EQ(card.value, 0);
        } else {
            EXPECT_GT(card.value, 0);
        }
        // Only repair cards use value2, and they always need it. Chance card 9, for example, has
        // 25 in value and 100 in value2.
        EXPECT_EQ(card.value2 != 0, card.action == ChanceAction::REPAIRS);
        if (strstr(card.text, "\xE2\x80\x93")) ++dashes;
    }
    for (const CommunityCard& card : COMMUNITY_DECK) {
        SCOPED_TRACE(card.text);
        const int action = static_cast<int>(card.action);
        EXPECT_GE(action, 0);
        EXPECT_LE(action, 6);
        if (card.action == CommunityAction::ADVANCE_TO) {
            EXPECT_GE(card.value, 0);
            EXPECT_LT(card.value, TYCORA_BOARD_SIZE);
        } else if (card.action == CommunityAction::GO_TO_JAIL ||
                   card.action == CommunityAction::GET_OUT_OF_JAIL_FREE) {
            EXPECT_EQ(card.value, 0);
        } else {
            EXPECT_GT(card.value, 0);
        }
        EXPECT_EQ(card.value2 != 0, card.action == CommunityAction::REPAIRS);
        if (strstr(card.text, "\xE2\x80\x93")) ++dashes;
    }
    // This counts cards that contain an en dash, not the dashes themselves, and only the total
    // over both decks is checked.
    EXPECT_EQ(dashes, 3 + 8);
}

TEST(TycoraPlayer, InitPlayer) {
    Player player;
    // Fills the record with a non-zero pattern first, so a field that init_player fails to set
    // shows up instead of passing as zero by chance.
    memset(&player, 0x5A, sizeof player);
    init_player(&player, 1, "Ravelo", "Racecar");
    EXPECT_EQ(player.id, 1);
    EXPECT_STREQ(player.name, "Ravelo");
    EXPECT_STREQ(player.token, "Racecar");
    EXPECT_EQ(player.money, 1500);
    EXPECT_EQ(player.position, 0);
    EXPECT_FALSE(player.in_jail);
    EXPECT_EQ(player.jail_turns, 0);
    EXPECT_EQ(player.jail_free_cards, 0);
    EXPECT_EQ(player.property_count, 0);
    // Every slot has to be -1, not just those below property_count.
    for (int slot : player.properties) EXPECT_EQ(slot, -1);
    init_player(nullptr, 0, "x", "y");  // no record, no effect
}

TEST(TycoraPlayer, OwnerLookupAndTokens) {
    Player players[3];
    init_player(&players[0], 0, "Tovan", "Top Hat");
    init_player(&players[1], 1, "Ravelo", nullptr);
    init_player(&players[2], 2, "Third", "");
    // Slots and property_count are set by hand and have to agree, because the lookups read only
    // the slots below the count.
    players[0].properties[0] = 3;
    players[0].property_count = 1;
    players[1].properties[0] = 5;
    players[1].properties[1] = 15;
    players[1].properties[2] = 3;  // a duplicate: the earlier seat wins
    players[1].property_count = 3;
    EXPECT_EQ(find_tile_owner(players, 2, 3), 0);
    EXPECT_EQ(find_tile_owner(players, 2, 15), 1);
    EXPECT_EQ(find_tile_owner(players, 2, 39), -1);
    // With a count of 1 the search stops before seat 1, so its tile 15 appears unowned.
    EXPECT_EQ(find_tile_owner(players, 1, 15), -1);
    EXPECT_EQ(find_tile_owner(nullptr, 2, 3), -1);
    // Slots past the count are not owned tiles.
    players[0].properties[5] = 20;
    EXPECT_EQ(find_tile_owner(players, 2, 20), -1);
    // Seat 1 holds tiles 5, 15 and 3; the first two are railroads and 3 is a street.
    EXPECT_EQ(count_owned_of_type(&players[1], RAILROAD), 2);
    EXPECT_EQ(player_token_char(&players[0]), 'T');
    // A null token and an empty one both fall back to 'P'; otherwise the token's first character
    // is used.
    EXPECT_EQ(player_token_char(&players[1]), 'P');
    EXPECT_EQ(player_token_char(&players[2]), 'P');
}

// Most pictures follow from the tile type, but both utilities share one type, so theirs is chosen
// by name. Tiles without a picture give null, which callers have to expect.
TEST(TycoraPictures, ChoiceByTile) {
    EXPECT_EQ(tile_picture(&TYCORA_BOARD[2]), epd_bitmap_CommunityChest);
    EXPECT_EQ(tile_picture(&TYCORA_BOARD[36]), epd_bitmap_Chance);
    EXPECT_EQ(tile_picture(&TYCORA_BOARD[20]), epd_bitmap_FreeParking);
    EXPECT_EQ(tile_picture(&TYCORA_BOARD[30]), epd_bitmap_GoToJail);
    EXPECT_EQ(tile_picture(&TYCORA_BOARD[12]), epd_bitmap_ElectricCompany);
    EXPECT_EQ(tile_picture(&TYCORA_BOARD[28]), epd_bitmap_WaterWorks);
    for (int i : {0, 1, 4, 5, 10, 38, 39}) EXPECT_EQ(tile_picture(&TYCORA_BOARD[i]), nullptr) << i;
    // "Gas Works" shares its last word with "Water Works" but still gets no picture, so "Works"
    // alone is not enough for a match.
    const BoardTile odd_utility = {"Gas Works", UTILITY, false, 150, nullptr, {0}, 10, 1, 1, 0};
    EXPECT_EQ(tile_picture(&odd_utility), nullptr);
    // The name contains a word from each utility; the electric picture takes precedence.
    const BoardTile both = {"Electric Water", UTILITY, false, 150, nullptr, {0}, 10, 1, 1, 0};
    EXPECT_EQ(tile_picture(&both), epd_bitmap_ElectricCompany);
    EXPECT_EQ(tile_picture(nullptr), nullptr);
}

TEST(TycoraPictures, LayoutAndPadding) {
    const uint8_t* pictures[] = {epd_bitmap_CommunityChest, epd_bitmap_Chance,
                                 epd_bitmap_FreeParking,    epd_bitmap_GoToJail,
                                 epd_bitmap_ElectricCompany, epd_bitmap_WaterWorks};
    for (const uint8_t* picture : pictures) {
        int ink = 0;
        for (int row = 0; row < TYCORA_PICTURE_SIZE; ++row) {
            const uint8_t* bytes = picture + row * TYCORA_PICTURE_ROW_BYTES;
            // A 100-pixel row fills 12 bytes and half of the thirteenth, so the low four bits of
            // byte 12 are padding and have to be 0.
            EXPECT_EQ(bytes[12] & 0x0F, 0) << "padding bits of row " << row;
            // Pixels are packed with the leftmost in the highest bit, and a cleared bit counts as
            // ink. For x = 10 this reads byte 1, bit 7 - 2 = 5.
            for (int x = 0; x < TYCORA_PICTURE_SIZE; ++x)
                ink += !((bytes[x / 8] >> (7 - x % 8)) & 1);
        }
        // A drawing, not a blank or a solid block.
        EXPECT_GT(ink, 500);
        // Of 10,000 pixels, more than 5% and less than 60% have to be ink.
        EXPECT_LT(ink, 6000);
    }
}

// The set drops duplicates, so n distinct values with lowest 0 and highest n - 1 have to be
// exactly 0 to n - 1. n has to be at least 1, because the first and last elements are
// dereferenced.
bool is_permutation_of_identity(const int32_t* order, int n) {
    std::set<int> seen(order, order + n);
    return int(seen.size()) == n && *seen.begin() == 0 && *seen.rbegin() == n - 1;
}

TEST(TycoraDecks, ShuffleIsPermutationWhateverThePreviousOrder) {
    for (int n : {CHANCE_DECK_SIZE, COMMUNITY_DECK_SIZE}) {
        for (unsigned seed = 1; seed <= 50; ++seed) {
            // The Community size is used for both decks, so it must not be smaller than the Chance
            // size.
            int32_t order[COMMUNITY_DECK_SIZE];
            for (int k = 0; k < n; ++k) order[k] = 7;  // garbage: all the same card
            int32_t index = 5;
            srand(seed);
            shuffle_deck(order, n, &index);
            EXPECT_EQ(index, 0);
            EXPECT_TRUE(is_permutation_of_identity(order, n)) << "n " << n << " seed " << seed;
            // The shuffle starts from the identity, so the same seed gives the same order.
            int32_t again[COMMUNITY_DECK_SIZE];
            // The second array starts as the reverse of the first result. A shuffle that worked on
            // the existing contents would give a different order from the same seed.
            for (int k = 0; k < n; ++k) again[k] = order[n - 1 - k];
            srand(seed);
            shuffle_deck(again, n, &index);
            for (int k = 0; k < n; ++k) EXPECT_EQ(again[k], order[k]);
        }
    }
}

// Replays the expected algorithm: i runs from the last card down to 1 and swaps with a random j
// from 0 to i. The shuffle has to call rand() once per step in this order; an extra or missing
// call shifts all later numbers.
TEST(TycoraDecks, ShuffleFollowsTheSwapRule) {
    srand(1234);
    int32_t expected[CHANCE_DECK_SIZE];
    for (int k = 0; k < CHANCE_DECK_SIZE; ++k) expected[k] = k;
    for (int i = CHANCE_DECK_SIZE - 1; i >= 1; --i) {
        const int j = rand() % (i + 1);
        std::swap(expected[i], expected[j]);
    }
    // Building the expected order has used up random numbers, so the generator goes back to the
    // same seed before the real shuffle.
    srand(1234);
    int32_t order[CHANCE_DECK_SIZE];
    int32_t index = 3;
    shuffle_deck(order, CHANCE_DECK_SIZE, &index);
    for (int k = 0; k < CHANCE_DECK_SIZE; ++k) EXPECT_EQ(order[k], expected[k]) << k;
}

TEST(TycoraDecks, DrawReshufflesAfterAFullPass) {
    for (int n : {CHANCE_DECK_SIZE, COMMUNITY_DECK_SIZE}) {
        SCOPED_TRACE(n);
        srand(77);
        int32_t order[COMMUNITY_DECK_SIZE];
        int32_t index = -1;
        shuffle_deck(order, n, &index);
        // A copy is needed because the draw that ends the pass overwrites order.
        int32_t first_pass[COMMUNITY_DECK_SIZE];
        for (int k = 0; k < n; ++k) first_pass[k] = order[k];

        std::set<int> drawn;
        // Stops one card short of the end, so the reshuffle can be checked separately. Each draw
        // returns the card at the index and then moves the index up by one.
        for (int k = 0; k < n - 1; ++k) {
            EXPECT_EQ(draw_next_card(order, n, &index), first_pass[k]);
            EXPECT_EQ(index, k + 1);
            drawn.insert(first_pass[k]);
        }
        // The last card of the pass comes from the old order; the deck is mixed again at once.
        EXPECT_EQ(draw_next_card(order, n, &index), first_pass[n - 1]);
        drawn.insert(first_pass[n - 1]);
        EXPECT_EQ(int(drawn.size()), n);
        EXPECT_EQ(index, 0);
        EXPECT_TRUE(is_permutation_of_identity(order, n));
        bool changed = false;
        for (int k = 0; k < n; ++k) changed |= order[k] != first_pass[k];
        // A shuffle may in principle return the same order, so this check relies on the fixed seed
        // above to give a repeatable result.
        EXPECT_TRUE(changed);
        // Drawing at index 0 leaves the order alone, so order[0] is the same before and after the
        // call.
        EXPECT_EQ(draw_next_card(order, n, &index), order[0]);
        EXPECT_EQ(index, 1);
    }
}

// Cards are numbered from 0, so -1 can mean that no card was drawn. The failed calls also have to
// leave order and index usable for the last check.
TEST(TycoraDecks, UnusableDeckArguments) {
    int32_t order[4] = {3, 2, 1, 0};
    int32_t index = 0;
    EXPECT_EQ(draw_next_card(nullptr, 4, &index), -1);
    EXPECT_EQ(draw_next_card(order, 0, &index), -1);
    EXPECT_EQ(draw_next_card(order, 4, nullptr), -1);
    shuffle_deck(nullptr, 4, &index);
    index = 99;  // a corrupt index restarts the pass
    // 99 lies outside 0 to 3, so the draw takes order[0], which is 3, and leaves the index at 1
    // without mixing the deck.
    EXPECT_EQ(draw_next_card(order, 4, &index), 3);
    EXPECT_EQ(index, 1);
}

}  // namespace
