#pragma once
#include "framework/game.h"

// Two players on one device take turns on a 3 x 3 board, by touching a cell or by moving a
// cursor with BUTTON_0 and placing with BUTTON_1. The score survives restarts for as long as the
// game object lives.
class TicTacToeGame : public Game {
public:
    TicTacToeGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                  InputManager* input);
    ~TicTacToeGame() override {}

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;

    // 0 none yet, 1 X, 2 O, 3 tie; rows are tested first, then columns, then the diagonals.
    uint8_t check_winner() const;

    uint8_t get_cell(int row, int col) const { return board[row][col]; }
    uint8_t get_current_player() const { return current_player; }
    uint8_t get_winner() const { return winner; }
    uint8_t get_selected_row() const { return selected_row; }
    uint8_t get_selected_col() const { return selected_col; }
    bool is_game_over() const { return game_over; }
    int32_t get_x_wins() const { return x_wins; }
    int32_t get_o_wins() const { return o_wins; }
    int32_t get_ties() const { return ties; }
    int32_t get_move_count() const { return move_count; }

private:
    bool handle_touch(const InputEvent& event);
    bool move_selection();
    bool place_at_selection();
    void place_piece(int row, int col);
    int board_left() const { return width - 220; }

    void draw_texts();
    void draw_player_to_move();
    void draw_grid();
    void draw_cells();
    void draw_score();

    uint8_t board[3][3] = {};  // 0 empty, 1 X, 2 O
    uint8_t current_player = 1;
    uint8_t winner = 0;
    uint8_t selected_row = 1;
    uint8_t selected_col = 1;
    bool game_over = false;
    int32_t x_wins = 0;
    int32_t o_wins = 0;
    int32_t ties = 0;
    int32_t move_count = 0;
};
