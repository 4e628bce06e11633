#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/tycora_data.h"

// "Tycora": two players share one device and take turns rolling, moving, buying and paying.
// Every step that asks something of a player runs as a modal screen that this game alone
// creates, drives, reads and deletes; with no modal open the game shows its board screen with
// the action menu.
//
// The state is plain data and public on purpose: scenario tests seat the players on given
// tiles with given money and holdings and then drive the game only through update().
class TycoraGame : public Game {
public:
    // Where init() takes its seed for srand(). The default reads the calendar clock in whole
    // seconds, so every new game plays differently; tests point it at a function returning a
    // fixed seed (and put the default back) to replay a game exactly.
    using SeedSource = unsigned int (*)();
    static unsigned int clock_seed();
    static SeedSource seed_source;

    static constexpr int MAX_MENU_ROWS = 3;

    TycoraGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
               InputManager* input);
    ~TycoraGame() override;

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;

    void shuffle_chance_deck();
    void shuffle_community_deck();

    // The action menu's rows for the current player, top first; returns how many.
    int menu_rows(const char* rows[MAX_MENU_ROWS]) const;
    // Rent owed on `tile_index` to the seat `owner`, by the rent table and the current dice,
    // times the rent multiplier; not charged by itself.
    int32_t compute_rent(int32_t tile_index, int32_t owner) const;

    Player players[TYCORA_MAX_PLAYERS] = {};
    int32_t num_players = 2;
    int32_t current_player = 0;
    bool has_rolled = false;
    int32_t doubles_count = 0;
    int32_t selected_option = -1;
    Game* modal = nullptr;  // owned
    int32_t last_die1 = 0;
    int32_t last_die2 = 0;
    int32_t pending_property = -1;
    int32_t chance_order[CHANCE_DECK_SIZE] = {};
    int32_t chance_index = 0;
    int32_t pending_chance = -1;
    int32_t community_order[COMMUNITY_DECK_SIZE] = {};
    int32_t community_index = 0;
    int32_t pending_community = -1;
    int32_t rent_multiplier = 1;
    bool utility_tenfold = false;
    // The third roll in jail without doubles owes a forced bail. Its payment screen follows the
    // dice screen (or the tax screen that replaces it) and comes before the landing's property
    // or card screen, so the landing waits in its pending field meanwhile.
    bool forced_bail_due = false;

private:
    Player& player() { return players[current_player]; }
    const Player& player() const { return players[current_player]; }

    // Puts `next` in the modal slot, deleting whatever was there.
    void open_modal(Game* next);
    void open_payment(Player* payee, int32_t amount, const char* reason);
    void open_property_screen(int32_t tile_index);
    void open_dice_screen(int32_t die1, int32_t die2, int32_t from, int32_t to);

    bool update_menu(const InputEvent& event);
    bool update_modal(const InputEvent& event);
    // Deletes the dismissed modal, puts the button regions back and clears the menu highlight.
    void close_modal();

    void pay_bail();
    void view_board();
    void end_turn();
    void roll();
    void land();

    void after_dice();
    void after_payment();
    void after_property(bool buy, bool pay_rent, int32_t owner);
    void after_chance();
    void after_community();
    // A card that moved the token onto a tile that can be owned offers it like a roll would.
    void after_card_move(bool moved);
    // Moves the token straight to `target`, with Go money when that passes Go.
    void advance_to(int32_t target);

    int32_t draw_chance_card();
    int32_t draw_community_card();

    void draw_board_screen();
};
