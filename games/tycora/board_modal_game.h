#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/tycora_data.h"

// "BOARD STATUS": the ring with the current player's tiles, the player's cash and total worth
// and the standings of all players. Either button closes it.
class BoardModalGame : public Game {
public:
    BoardModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                   InputManager* input, Player* players, int num_players, int current_player);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 3; }

    bool is_dismissed() const { return dismissed; }

    // Money plus the price of every owned tile.
    static int total_worth(const Player& player);
    // Seat with the strictly highest total, scanning in seat order; seat 0 when none is above -1.
    static int leading_seat(const Player* players, int num_players);

private:
    bool dismissed;
    Player* players;  // not owned
    int32_t num_players;
    int32_t current_player;
};
