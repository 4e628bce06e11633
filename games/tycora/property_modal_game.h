#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/tycora_data.h"

// Offer of an ownable tile: buy or pass when the bank holds it, or acknowledge the rent when a
// player owns it. The game reads the choice once the screen is dismissed.
class PropertyModalGame : public Game {
public:
    PropertyModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                      LowLevelGUI* gui, InputManager* input, const BoardTile* tile, bool is_owned,
                      const char* owner_name, int owner_id, bool can_afford, Player* players,
                      int num_players, int current_player);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 2; }

    bool is_dismissed() const { return dismissed; }
    bool wants_to_buy() const { return buy_chosen; }
    bool wants_to_pay_rent() const { return pay_rent_chosen; }
    int get_owner_id() const { return owner_id; }
    int get_selected() const { return selected; }

    // The rent written on the pay-rent bar (the game charges its own figure).
    int shown_rent() const;

private:
    bool offers_purchase() const { return !is_owned && can_afford; }
    bool charges_rent() const { return is_owned && owner_id != -1; }
    int starting_selection() const { return offers_purchase() ? -1 : 0; }
    void draw_option_area(int x, int w, int top);

    const BoardTile* tile;  // not owned
    bool dismissed;
    bool is_owned;
    const char* owner_name;  // not owned, may be null
    int32_t owner_id;
    bool can_afford;
    int32_t selected;  // -1 none, 0 BUY or the single bar, 1 PASS
    bool buy_chosen;
    bool pay_rent_chosen;
    Player* players;  // not owned
    int32_t num_players;
    int32_t current_player;
};
