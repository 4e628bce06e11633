#pragma once
#include <cstdint>

// Fixed data of the Tycora board game: the 40 board tiles, the two card decks, the player record
// and the deck order rules. Everything here is constant except the Player records and the deck
// order arrays, which the game keeps.

enum TileType : int32_t {
    GO = 0,
    PROPERTY = 1,
    COMMUNITY_CHEST = 2,
    TAX = 3,
    RAILROAD = 4,
    CHANCE = 5,
    JAIL = 6,
    UTILITY = 7,
    FREE_PARKING = 8,
    GO_TO_JAIL = 9,
};

struct BoardTile {
    const char* name;
    TileType type;
    bool is_corner;
    int32_t price;       // purchase price, or the amount due on a TAX tile
    const char* color;   // "#rrggbb" of a street's group, null for other tiles
    int32_t rent[6];     // no house, 1 to 4 houses, hotel; streets only
    int32_t group;       // 1 to 8 streets, 9 railroads, 10 utilities, 0 the rest
    int32_t group_index; // 1-based place within the group, in board order
    int32_t group_size;
    int32_t house_cost;
};

constexpr int TYCORA_BOARD_SIZE = 40;
constexpr int CHANCE_DECK_SIZE = 16;
constexpr int COMMUNITY_DECK_SIZE = 17;
constexpr int TYCORA_MAX_PLAYERS = 4;
constexpr int PLAYER_PROPERTY_SLOTS = 40;

constexpr int TILE_GO = 0;
constexpr int TILE_JAIL = 10;

extern const BoardTile TYCORA_BOARD[TYCORA_BOARD_SIZE];

// The two decks number their actions differently; the values are part of the card tables.
enum class ChanceAction : int32_t {
    ADVANCE_TO = 0,  // value: target tile, -1 next utility ahead, -2 next railroad ahead
    COLLECT = 1,
    PAY = 2,
    PAY_EACH_PLAYER = 3,
    GO_BACK = 4,
    GO_TO_JAIL = 5,
    GET_OUT_OF_JAIL_FREE = 6,
    REPAIRS = 7,  // value per house, value2 per hotel
};

enum class CommunityAction : int32_t {
    ADVANCE_TO = 0,
    COLLECT = 1,
    PAY = 2,
    COLLECT_FROM_EACH = 3,
    GO_TO_JAIL = 4,
    GET_OUT_OF_JAIL_FREE = 5,
    REPAIRS = 6,
};

// Chance targets that name no tile but the next tile of a kind ahead of the player.
constexpr int32_t CHANCE_NEAREST_UTILITY = -1;
constexpr int32_t CHANCE_NEAREST_RAILROAD = -2;

struct ChanceCard {
    const char* text;  // UTF-8; some texts hold an en dash
    ChanceAction action;
    int32_t value;
    int32_t value2;
};

struct CommunityCard {
    const char* text;
    CommunityAction action;
    int32_t value;
    int32_t value2;
};

extern const ChanceCard CHANCE_DECK[CHANCE_DECK_SIZE];
extern const CommunityCard COMMUNITY_DECK[COMMUNITY_DECK_SIZE];

struct Player {
    int32_t id;         // seat index in the game's player array
    const char* name;   // not owned
    int32_t money;      // may go below zero
    int32_t position;   // tile 0 to 39
    bool in_jail;
    int32_t jail_turns;
    int32_t jail_free_cards;
    int32_t properties[PLAYER_PROPERTY_SLOTS];  // tiles in order of purchase, -1 in empty slots
    int32_t property_count;
    const char* token;  // not owned, may be null
};

// 1500 dollars on Go, out of jail, owning nothing. The texts are kept, not copied.
void init_player(Player* player, int id, const char* name, const char* token);

// Seat of the first player (in seat order) whose properties hold `tile`, or -1 for the bank.
int find_tile_owner(const Player* players, int num_players, int tile);

// Number of owned tiles of the given type in the player's list.
int count_owned_of_type(const Player* player, TileType type);

// The character that stands for a player on the board: the token's first one, else 'P'.
char player_token_char(const Player* player);

// Row number of `tile` within TYCORA_BOARD, or -1 when it points elsewhere.
int board_index_of(const BoardTile* tile);

// Purchasable tiles: streets, railroads and utilities.
bool is_purchasable(TileType type);

// The 100 x 100 picture shown for a tile, or null when the tile has none.
const uint8_t* tile_picture(const BoardTile* tile);

// Refills `order` with 0 .. n-1, mixes it with rand() and sets the next-draw index to 0.
void shuffle_deck(int32_t* order, int n, int32_t* index);

// Returns the next card's row and advances the index; after the last card of a pass the deck is
// reshuffled at once. Returns -1 for an unusable deck (null arrays or n < 1).
int32_t draw_next_card(int32_t* order, int n, int32_t* index);
