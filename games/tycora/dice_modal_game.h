#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/quiz_choices.h"
#include "games/tycora/tycora_data.h"

// "DICE CHALLENGE": shows the two dice already rolled and asks which of three tiles they lead
// to. Only the right tile closes the screen; the game state is not changed here.
class DiceModalGame : public Game {
public:
    // Picks the candidates with rand(); ready to use without init().
    DiceModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                  InputManager* input, int die1, int die2, const BoardTile* from_tile,
                  const BoardTile* to_tile, Player* players, int num_players);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 1; }

    bool is_dismissed() const { return dismissed; }
    void draw_die(int x, int y, int size, int value);

    int get_start_index() const { return start_index; }
    int get_correct_index() const { return correct_index; }
    int get_choice(int i) const { return quiz.choices[i]; }
    bool is_choice_enabled(int i) const { return quiz.choice_enabled[i]; }
    int get_selected() const { return quiz.selected; }
    bool is_try_again_shown() const { return quiz.show_try_again; }

private:
    int32_t die1;
    int32_t die2;
    [[maybe_unused]] const BoardTile* from_tile;  // not owned
    [[maybe_unused]] const BoardTile* to_tile;    // not owned; kept for the game, not shown
    Player* players;             // not owned
    int32_t num_players;
    bool dismissed;
    int32_t start_index;
    int32_t correct_index;
    QuizChoices quiz;  // board indices of the candidates
};
