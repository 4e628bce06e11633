/*
 * Holds the tile and card tables and the functions that answer questions about them for the game
 * logic and the drawing code. Tiles carry no owner: ownership exists only as tile numbers in the
 * players' property lists, and the lookups here scan the used front of those lists. The decks are
 * never reordered themselves; a caller keeps an array of row numbers and a next-draw index for
 * each, shuffle_deck fills them and draw_next_card walks through them. shuffle_deck therefore has
 * to run before the first draw, and rand() has to be seeded before that if games are to differ.
 */
#include "games/tycora/tycora_data.h"

#include <cstdlib>
#include <cstring>

#include "games/tycora/tycora_pictures.h"

// name, type, corner, price, colour, rent (none, 1-4 houses, hotel), group, group index,
// group size, house cost
const BoardTile TYCORA_BOARD[TYCORA_BOARD_SIZE] = {
    {"Go",                    GO,              true,  0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 0
    {"Mediterranean Avenue",  PROPERTY,        false, 60,  "#955438", {2, 10, 30, 90, 160, 250},        1,  1, 2,  50},  // 1
    {"Community Chest",       COMMUNITY_CHEST, false, 0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 2
    {"Baltic Avenue",         PROPERTY,        false, 60,  "#955438", {4, 20, 60, 180, 320, 450},       1,  2, 2,  50},  // 3
    {"Income Tax",            TAX,             false, 200, nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 4
    {"Reading Railroad",      RAILROAD,        false, 200, nullptr,   {0, 0, 0, 0, 0, 0},               9,  1, 4,   0},  // 5
    {"Rhode Island Avenue",   PROPERTY,        false, 100, "#aae0fa", {6, 30, 90, 270, 400, 550},       2,  1, 3,  50},  // 6
    {"Chance",                CHANCE,          false, 0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 7
    {"Vermont Avenue",        PROPERTY,        false, 100, "#aae0fa", {6, 30, 90, 270, 400, 550},       2,  2, 3,  50},  // 8
    {"Connecticut Avenue",    PROPERTY,        false, 120, "#aae0fa", {8, 40, 100, 300, 450, 600},      2,  3, 3,  50},  // 9
    {"Jail",                  JAIL,            true,  0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 10
    {"St. Charles Place",     PROPERTY,        false, 140, "#d93a96", {10, 50, 150, 450, 625, 750},     3,  1, 3, 100},  // 11
    {"Electric Company",      UTILITY,         false, 150, nullptr,   {0, 0, 0, 0, 0, 0},               10, 1, 2,   0},  // 12
    {"States Avenue",         PROPERTY,        false, 140, "#d93a96", {10, 50, 150, 450, 625, 750},     3,  2, 3, 100},  // 13
    {"Virginia Avenue",       PROPERTY,        false, 160, "#d93a96", {12, 60, 180, 500, 700, 900},     3,  3, 3, 100},  // 14
    {"Pennsylvania Railroad", RAILROAD,        false, 200, nullptr,   {0, 0, 0, 0, 0, 0},               9,  2, 4,   0},  // 15
    {"St. James Place",       PROPERTY,        false, 180, "#f7941d", {14, 70, 200, 550, 750, 950},     4,  1, 3, 100},  // 16
    {"Community Chest",       COMMUNITY_CHEST, false, 0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 17
    {"Tennessee Avenue",      PROPERTY,        false, 180, "#f7941d", {14, 70, 200, 550, 750, 950},     4,  2, 3, 100},  // 18
    {"New York Avenue",       PROPERTY,        false, 200, "#f7941d", {16, 80, 220, 600, 800, 1000},    4,  3, 3, 100},  // 19
    {"Free Parking",          FREE_PARKING,    true,  0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 20
    {"Kentucky Avenue",       PROPERTY,        false, 220, "#ed1b24", {18, 90, 250, 700, 875, 1050},    5,  1, 3, 150},  // 21
    {"Chance",                CHANCE,          false, 0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 22
    {"Indiana Avenue",        PROPERTY,        false, 220, "#ed1b24", {18, 90, 250, 700, 875, 1050},    5,  2, 3, 150},  // 23
    {"Illinois Avenue",       PROPERTY,        false, 240, "#ed1b24", {20, 100, 300, 750, 925, 1100},   5,  3, 3, 150},  // 24
    {"B. & O. Railroad",      RAILROAD,        false, 200, nullptr,   {0, 0, 0, 0, 0, 0},               9,  3, 4,   0},  // 25
    {"Atlantic Avenue",       PROPERTY,        false, 260, "#fef200", {22, 110, 330, 800, 975, 1150},   6,  1, 3, 150},  // 26
    {"Ventnor Avenue",        PROPERTY,        false, 260, "#fef200", {22, 110, 330, 800, 975, 1150},   6,  2, 3, 150},  // 27
    {"Water Works",           UTILITY,         false, 150, nullptr,   {0, 0, 0, 0, 0, 0},               10, 2, 2,   0},  // 28
    {"Marvin Gardens",        PROPERTY,        false, 280, "#fef200", {24, 120, 360, 850, 1025, 1200},  6,  3, 3, 150},  // 29
    {"Go To Jail",            GO_TO_JAIL,      true,  0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 30
    {"Pacific Avenue",        PROPERTY,        false, 300, "#1fb25a", {26, 130, 390, 900, 1100, 1275},  7,  1, 3, 200},  // 31
    {"North Carolina Avenue", PROPERTY,        false, 300, "#1fb25a", {26, 130, 390, 900, 1100, 1275},  7,  2, 3, 200},  // 32
    {"Community Chest",       COMMUNITY_CHEST, false, 0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 33
    {"Pennsylvania Avenue",   PROPERTY,        false, 320, "#1fb25a", {28, 150, 450, 1000, 1200, 1400}, 7,  3, 3, 200},  // 34
    {"Short Line",            RAILROAD,        false, 200, nullptr,   {0, 0, 0, 0, 0, 0},               9,  4, 4,   0},  // 35
    {"Chance",                CHANCE,          false, 0,   nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 36
    {"Park Place",            PROPERTY,        false, 350, "#0072bb", {35, 175, 500, 1100, 1300, 1500}, 8,  1, 2, 200},  // 37
    {"Luxury Tax",            TAX,             false, 100, nullptr,   {0, 0, 0, 0, 0, 0},               0,  0, 0,   0},  // 38
    {"Boardwalk",             PROPERTY,        false, 400, "#0072bb", {50, 200, 600, 1400, 1700, 2000}, 8,  2, 2, 200},  // 39
};

// text, action, value, value2
const ChanceCard CHANCE_DECK[CHANCE_DECK_SIZE] = {
    {"Advance to Go",                                                                ChanceAction::ADVANCE_TO,             0,   0},  // 0
    {"Advance to Illinois Ave",                                                      ChanceAction::ADVANCE_TO,            24,   0},  // 1
    {"Advance to nearest Utility. If unowned, buy it. If owned, pay 10x dice.",      ChanceAction::ADVANCE_TO,            -1,   0},  // 2
    {"Advance to nearest Railroad. If unowned, buy it. If owned, pay twice rental.", ChanceAction::ADVANCE_TO,            -2,   0},  // 3
    {"Advance to St. Charles Place – if you pass Go, collect $200",                  ChanceAction::ADVANCE_TO,            11,   0},  // 4
    {"Bank pays you dividend of $50",                                                ChanceAction::COLLECT,               50,   0},  // 5
    {"Get out of Jail free",                                                         ChanceAction::GET_OUT_OF_JAIL_FREE,   0,   0},  // 6
    {"Go back 3 spaces",                                                             ChanceAction::GO_BACK,                3,   0},  // 7
    {"Go directly to Jail",                                                          ChanceAction::GO_TO_JAIL,             0,   0},  // 8
    {"Make general repairs - $25 per house, $100 per hotel",                         ChanceAction::REPAIRS,               25, 100},  // 9
    {"Pay poor tax of $15",                                                          ChanceAction::PAY,                   15,   0},  // 10
    {"Take a trip to Reading Railroad",                                              ChanceAction::ADVANCE_TO,             5,   0},  // 11
    {"Take a walk on the Boardwalk",                                                 ChanceAction::ADVANCE_TO,            39,   0},  // 12
    {"Elected chairman of the board – pay each player $50",                          ChanceAction::PAY_EACH_PLAYER,       50,   0},  // 13
    {"Your building loan matures – collect $150",                                    ChanceAction::COLLECT,              150,   0},  // 14
    {"You have won a crossword competition - collect $100",                          ChanceAction::COLLECT,              100,   0},  // 15
};

// Rows are addressed by the number draw_next_card returns, so the size constant and the number of
// rows have to change together: a missing row would be zero-filled, with a null text and the
// action ADVANCE_TO. The game applies the value column and never reads amounts from the text, so
// an amount has to be edited in both places. Unlike the chance deck, this one has no negative
// targets.
const CommunityCard COMMUNITY_DECK[COMMUNITY_DECK_SIZE] = {
    {"Advance to Go (Collect $200)",                       CommunityAction::ADVANCE_TO,             0,   0},  // 0
    {"Bank error in your favor – collect $75",             CommunityAction::COLLECT,               75,   0},  // 1
    {"Doctor's fees – Pay $50",                            CommunityAction::PAY,                   50,   0},  // 2
    {"Get out of jail free",                               CommunityAction::GET_OUT_OF_JAIL_FREE,   0,   0},  // 3
    {"Go to jail – Do not pass Go, do not collect $200",   CommunityAction::GO_TO_JAIL,             0,   0},  // 4
    {"It is your birthday - Collect $10 from each player", CommunityAction::COLLECT_FROM_EACH,     10,   0},  // 5
    {"Grand Opera Night – collect $50 from every player",  CommunityAction::COLLECT_FROM_EACH,     50,   0},  // 6
    {"Income Tax refund – collect $20",                    CommunityAction::COLLECT,               20,   0},  // 7
    {"Life Insurance Matures – collect $100",              CommunityAction::COLLECT,              100,   0},  // 8
    {"Pay Hospital Fees of $100",                          CommunityAction::PAY,                  100,   0},  // 9
    {"Receive $25 Consultancy Fee",                        CommunityAction::COLLECT,               25,   0},  // 10
    {"Pay School Fees of $50",                             CommunityAction::PAY,                   50,   0},  // 11
    {"Street repairs – $40 per house, $115 per hotel",     CommunityAction::REPAIRS,               40, 115},  // 12
    {"Won second prize in a beauty contest – collect $10", CommunityAction::COLLECT,               10,   0},  // 13
    {"You inherit $100",                                   CommunityAction::COLLECT,              100,   0},  // 14
    {"From sale of stock you get $50",                     CommunityAction::COLLECT,               50,   0},  // 15
    {"Holiday Fund matures - Receive $100",                CommunityAction::COLLECT,              100,   0},  // 16
};

// The game calls this both when it is constructed and again on init(), so it has to reset every
// field. A field added to Player and left out here would carry its old value into the next game.
void init_player(Player* player, int id, const char* name, const char* token) {
    if (!player) return;
    player->id = id;
    // Only the pointer is stored, so the name has to outlive the record, and so does the token
    // below. The game passes string literals, which last for the whole run.
    player->name = name;
    player->money = 1500;
    player->position = TILE_GO;
    player->in_jail = false;
    player->jail_turns = 0;
    player->jail_free_cards = 0;
    // Empty slots hold -1 because 0 is a real tile number, that of Go.
    for (int32_t& slot : player->properties) slot = -1;
    player->property_count = 0;
    player->token = token;
}

namespace {

// The used front of a player's list; a corrupt count never reads past the slots.
int used_slots(const Player& player) {
    // A count of -3 is read as 0 and one of 41 as 40, so the loops that use the result stay inside
    // the array.
    if (player.property_count < 0) return 0;
    if (player.property_count > PLAYER_PROPERTY_SLOTS) return PLAYER_PROPERTY_SLOTS;
    return player.property_count;
}

}  // namespace

// Answers with the seat, the index into `players`, and not with the id field. Without players the
// answer is -1, the same as for a tile nobody has bought, which lets the renderer draw a board
// with no owners. The scan visits seats in order and stops at the first match, so if two lists
// held the same tile the lower seat would count as its owner.
int find_tile_owner(const Player* players, int num_players, int tile) {
    if (!players) return -1;
    for (int seat = 0; seat < num_players; ++seat) {
        const int used = used_slots(players[seat]);
        // Slots behind the count are not looked at, so a tile belongs to a player only once
        // property_count covers it.
        for (int k = 0; k < used; ++k)
            if (players[seat].properties[k] == tile) return seat;
    }
    return -1;
}

// Feeds the rents that depend on how many of a kind are held. A player with tiles 5, 15 and 12
// gets 2 for RAILROAD and 1 for UTILITY. Each list entry is counted, so the result is right only
// while a tile is entered once.
int count_owned_of_type(const Player* player, TileType type) {
    if (!player) return 0;
    int count = 0;
    const int used = used_slots(*player);
    for (int k = 0; k < used; ++k) {
        const int tile = player->properties[k];
        // The range test has to come first: it keeps an entry of -1 or one past 39 from being used
        // as an index into the table.
        if (tile >= 0 && tile < TYCORA_BOARD_SIZE && TYCORA_BOARD[tile].type == type) ++count;
    }
    return count;
}

// Gives the renderer one printable character for each token: "Top Hat" becomes T and "Racecar"
// becomes R. Two tokens with the same first letter could not be told apart on the board.
char player_token_char(const Player* player) {
    // An empty token would give the terminating zero and cut every text it is printed into.
    if (!player || !player->token || !player->token[0]) return 'P';
    // This is the first byte, not the first UTF-8 character, so tokens should begin with an ASCII
    // letter.
    return player->token[0];
}

// Compares addresses, not contents, because names repeat: "Chance" stands at 7, 22 and 36. A copy
// of a row therefore gives -1. The loop tests for equality instead of subtracting pointers, since
// subtraction is undefined for a pointer from outside the table.
int board_index_of(const BoardTile* tile) {
    for (int i = 0; i < TYCORA_BOARD_SIZE; ++i)
        if (tile == &TYCORA_BOARD[i]) return i;
    return -1;
}

// The game's land() lists the same three types in its switch, so a new kind of purchasable tile
// has to be added in both places.
bool is_purchasable(TileType type) {
    return type == PROPERTY || type == RAILROAD || type == UTILITY;
}

// Most pictures follow from the type alone. Go, Jail, taxes, streets and railroads have none, so
// callers have to test for null before drawing. The result points to a fixed array and is not to
// be freed.
const uint8_t* tile_picture(const BoardTile* tile) {
    if (!tile) return nullptr;
    switch (tile->type) {
    case COMMUNITY_CHEST: return epd_bitmap_CommunityChest;
    case CHANCE: return epd_bitmap_Chance;
    case FREE_PARKING: return epd_bitmap_FreeParking;
    case GO_TO_JAIL: return epd_bitmap_GoToJail;
    case UTILITY:
        // Both utilities share one type, so the name decides. The search is case-sensitive, and a
        // utility renamed without "Electric" or "Water" would lose its picture.
        if (tile->name && strstr(tile->name, "Electric")) return epd_bitmap_ElectricCompany;
        if (tile->name && strstr(tile->name, "Water")) return epd_bitmap_WaterWorks;
        return nullptr;
    default: return nullptr;
    }
}

// A Fisher-Yates shuffle: it goes from the last place down and swaps each with a random place at
// or before it. With n = 16 the first swap picks from 0 to 15, the next from 0 to 14, and place 0
// is left with what remains.
void shuffle_deck(int32_t* order, int n, int32_t* index) {
    if (!order || n < 1) return;
    // Starting from 0 to n-1 discards whatever the array held, so each row appears exactly once,
    // even on the first call with unset contents.
    for (int i = 0; i < n; ++i) order[i] = i;
    for (int i = n - 1; i >= 1; --i) {
        // j may equal i, which leaves the card where it is. Leaving that choice out would make
        // some orders impossible.
        const int j = rand() % (i + 1);
        const int32_t held = order[i];
        order[i] = order[j];
        order[j] = held;
    }
    // The index may be null for a caller that wants only the order; otherwise drawing starts again
    // at the front.
    if (index) *index = 0;
}

// Cards are not taken out when drawn, so every pass deals each row once, including the cards a
// player is said to keep.
int32_t draw_next_card(int32_t* order, int n, int32_t* index) {
    if (!order || !index || n < 1) return -1;
    // An index outside the array restarts at the front, so the read below stays in bounds. The
    // order itself is kept in that case.
    if (*index < 0 || *index >= n) *index = 0;
    // The row is copied before the index moves on, because the reshuffle below overwrites the
    // array.
    const int32_t card = order[*index];
    *index = (*index + 1) % n;
    // For 16 cards, drawing at index 15 gives (15 + 1) % 16 = 0 and starts a new pass. The new
    // order does not depend on the old one, so the card just drawn can come up again at once.
    if (*index == 0) shuffle_deck(order, n, index);
    return card;
}
