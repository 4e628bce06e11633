#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/tycora_data.h"

// "NEXT TURN": asks the next player to take the device; only BUTTON_1 ("B") closes it.
class TurnModalGame : public Game {
public:
    TurnModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                  InputManager* input, Player* player);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 6; }

    bool is_dismissed() const { return dismissed; }

private:
    Player* player;  // not owned
    bool dismissed;
};
