#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/tycora_data.h"

// A drawn chance card: the deck title, the card text wrapped and centred, the deck picture.
// Either button closes it; the game carries out the card afterwards.
class ChanceModalGame : public Game {
public:
    ChanceModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                    InputManager* input, const ChanceCard* card, Player* players, int num_players,
                    int position);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 4; }

    bool is_dismissed() const { return dismissed; }

private:
    const ChanceCard* card;  // not owned
    bool dismissed;
    Player* players;  // not owned, may be null
    int32_t num_players;
    int32_t position;
};

// The community chest twin of ChanceModalGame.
class CommunityChestModalGame : public Game {
public:
    CommunityChestModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                            LowLevelGUI* gui, InputManager* input, const CommunityCard* card,
                            Player* players, int num_players, int position);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 5; }

    bool is_dismissed() const { return dismissed; }

private:
    const CommunityCard* card;  // not owned
    bool dismissed;
    Player* players;  // not owned, may be null
    int32_t num_players;
    int32_t position;
};
