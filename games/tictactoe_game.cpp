/*
 * Keeps the board, the side to move and a cursor, and sends both ways of playing through
 * place_piece, which alone changes a cell during a round, scores the result and passes the turn.
 * Touches and buttons validate the cell first, because place_piece does not. Once game_over is
 * set, a touch or BUTTON_0 calls init() for a fresh round, while BUTTON_1 does nothing. Drawing
 * only reads this state and rebuilds the whole screen.
 */
#include "games/tictactoe_game.h"

#include <cstdio>

#include "graphics/low_level_gui.h"
#include "graphics/low_level_render.h"
#include "host/input_manager.h"

namespace {

constexpr int BOARD_TOP = 80;
constexpr int BOARD_SIZE = 200;  // touch area and border; the three cells cover only 198
constexpr int CELL_SIZE = 66;

}  // namespace

TicTacToeGame::TicTacToeGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                             LowLevelGUI* gui, InputManager* input)
    : Game(width, height, renderer, gui, input) {}

// Also serves as the restart, so the win and tie counters are deliberately absent here. X opens
// every round and the cursor returns to the centre.
void TicTacToeGame::init() {
    for (auto& row : board)
        for (uint8_t& cell : row) cell = 0;
    current_player = 1;
    winner = 0;
    selected_row = 1;
    selected_col = 1;
    game_over = false;
    move_count = 0;
}

uint8_t TicTacToeGame::check_winner() const {
    // The test against 0 is needed because three empty cells are equal too.
    for (int r = 0; r < 3; ++r)
        if (board[r][0] != 0 && board[r][0] == board[r][1] && board[r][1] == board[r][2])
            return board[r][0];
    for (int c = 0; c < 3; ++c)
        if (board[0][c] != 0 && board[0][c] == board[1][c] && board[1][c] == board[2][c])
            return board[0][c];
    if (board[0][0] != 0 && board[0][0] == board[1][1] && board[1][1] == board[2][2])
        return board[0][0];
    if (board[0][2] != 0 && board[0][2] == board[1][1] && board[1][1] == board[2][0])
        return board[0][2];
    // Reached only when no line is complete, so a ninth move that completes a line counts as a win
    // and not as a tie.
    for (const auto& row : board)
        for (uint8_t cell : row)
            if (cell == 0) return 0;
    return 3;
}

// Requires an empty cell and a running round; both callers check this. The turn passes only if the
// round goes on, so after a win current_player still names the winner.
void TicTacToeGame::place_piece(int row, int col) {
    board[row][col] = current_player;
    ++move_count;
    winner = check_winner();
    if (winner != 0) {
        game_over = true;
        if (winner == 1) ++x_wins;
        else if (winner == 2) ++o_wins;
        else ++ties;
        return;
    }
    current_player = current_player == 1 ? 2 : 1;
}

bool TicTacToeGame::update(const InputEvent& event) {
    switch (event.type) {
    case TOUCH_DOWN:
        return handle_touch(event);
    case BUTTON_0:
        return move_selection();
    case BUTTON_1:
        return place_at_selection();
    default:
        return false;
    }
}

bool TicTacToeGame::handle_touch(const InputEvent& event) {
    // The touch that restarts is used up by it: no piece is placed, wherever it landed.
    if (game_over) {
        init();
        return true;
    }
    const int x = event.x;
    const int y = event.y;
    printf("Touch down at (%d,%d)\n", x, y);
    const int bx = board_left();
    // This must come before the divisions, which round towards zero: y = 79 would otherwise give
    // -1 / 66 = 0 and count as row 0.
    if (x < bx || x >= bx + BOARD_SIZE || y < BOARD_TOP || y >= BOARD_TOP + BOARD_SIZE) {
        printf("Touch outside board: %d,%d\n", x, y);
        return false;
    }
    // Inside the area both quotients are 0..3; 3 is the two-pixel margin past the last cell.
    const int row = (y - BOARD_TOP) / CELL_SIZE;
    // On a screen 400 wide the board starts at x 180, so a touch at (250,150) gives 70 / 66 = 1
    // for both row and column, the centre cell.
    const int col = (x - bx) / CELL_SIZE;
    if (row > 2 || col > 2) return false;
    if (board[row][col] != 0) {
        printf("Cell [%d,%d] already occupied\n", row, col);
        return false;
    }
    // Saved for the log line, since place_piece may already have switched to the other player.
    const int player = current_player;
    place_piece(row, col);
    printf("Touch at [%d,%d] (pixel %d,%d) by player %d\n", row, col, x, y, player);
    return true;
}

bool TicTacToeGame::move_selection() {
    if (game_over) {
        init();
        return true;
    }
    // Reading order, bottom-right wraps to top-left; nine steps come back to the start.
    for (int step = 0; step < 9; ++step) {
        if (++selected_col > 2) {
            selected_col = 0;
            if (++selected_row > 2) selected_row = 0;
        }
        // Occupied cells are skipped. A running round has at least one free cell, so the loop
        // stops on one; if that is the cursor's own cell, it comes back to it on the ninth step.
        if (board[selected_row][selected_col] == 0) break;
    }
    printf("Selection moved to [%d,%d]\n", selected_row, selected_col);
    return true;
}

// The cursor stays on the cell just filled, so a second press is refused until BUTTON_0 moves it
// on.
bool TicTacToeGame::place_at_selection() {
    if (game_over) return false;
    if (board[selected_row][selected_col] != 0) return false;
    place_piece(selected_row, selected_col);
    printf("Piece placed at [%d,%d]\n", selected_row, selected_col);
    return true;
}

void TicTacToeGame::draw() {
    delete gui->draw_new_window(10, 10, width - 20, height - 20, "Tic-Tac-Toe");
    renderer->set_font(&font_5x5_obj);
    draw_texts();
    if (!game_over) draw_player_to_move();
    draw_grid();
    draw_cells();
    draw_score();
}

void TicTacToeGame::draw_texts() {
    const bool buttons = input->has_buttons();
    if (game_over) {
        const char* result = winner == 1 ? "X WINS!" : winner == 2 ? "O WINS!" : "TIE GAME!";
        renderer->draw_string(20, 40, result, 1);
        renderer->draw_string(20, 55, buttons ? "Touch or KEY0 to restart" : "Touch to restart",
                              1);
        return;
    }
    char turn[30];
    snprintf(turn, sizeof turn, "Turn: %s", current_player == 1 ? "X" : "O");
    renderer->draw_string(20, 40, turn, 1);
    renderer->draw_string(20, 55, buttons ? "Touch cell or use keys" : "Touch cell to play", 1);
}

void TicTacToeGame::draw_player_to_move() {
    const int cy = height / 2;
    if (current_player == 1) {
        renderer->draw_line(44, cy - 16, 76, cy + 16, true, 4);
        renderer->draw_line(76, cy - 16, 44, cy + 16, true, 4);
        return;
    }
    // Four concentric circles form a thick ring with the same 32-pixel reach as the cross, both
    // centred on x 60 to the left of the board.
    for (int radius = 16; radius >= 13; --radius) renderer->draw_circle(60, cy, radius, true);
}

void TicTacToeGame::draw_grid() {
    const int bx = board_left();
    const int bottom = BOARD_TOP + BOARD_SIZE;
    // The inner lines lie 66 and 132 pixels from the board's edge but run the full 200, so they
    // meet the border beyond the last cell.
    renderer->draw_line(bx + CELL_SIZE, BOARD_TOP, bx + CELL_SIZE, bottom, true, 2);
    renderer->draw_line(bx + 2 * CELL_SIZE, BOARD_TOP, bx + 2 * CELL_SIZE, bottom, true, 2);
    renderer->draw_line(bx, BOARD_TOP + CELL_SIZE, bx + BOARD_SIZE, BOARD_TOP + CELL_SIZE, true, 2);
    renderer->draw_line(bx, BOARD_TOP + 2 * CELL_SIZE, bx + BOARD_SIZE, BOARD_TOP + 2 * CELL_SIZE,
                        true, 2);
    renderer->draw_rectangle(bx, BOARD_TOP, BOARD_SIZE, BOARD_SIZE, true, 3);
}

void TicTacToeGame::draw_cells() {
    const int bx = board_left();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int left = bx + CELL_SIZE * c;
            const int top = BOARD_TOP + CELL_SIZE * r;
            const int cx = left + CELL_SIZE / 2;
            const int cy = top + CELL_SIZE / 2;
            // 56 is the cell size less 5 pixels on each side. The marks reach 16 pixels from the
            // centre, offsets 17 to 49, and so stay inside this frame.
            if (!game_over && r == selected_row && c == selected_col)
                renderer->draw_rectangle(left + 5, top + 5, 56, 56, true, 1);
            if (board[r][c] == 1) {
                renderer->draw_line(cx - 16, cy - 16, cx + 16, cy + 16, true, 3);
                renderer->draw_line(cx + 16, cy - 16, cx - 16, cy + 16, true, 3);
            } else if (board[r][c] == 2) {
                for (int radius = 16; radius >= 14; --radius)
                    renderer->draw_circle(cx, cy, radius, true);
            }
        }
    }
}

void TicTacToeGame::draw_score() {
    char score[60];
    // The first three numbers add up over rounds, while the move count belongs to the current one.
    snprintf(score, sizeof score, "X:%d  O:%d  Tie:%d  Moves:%d", x_wins, o_wins, ties,
             move_count);
    renderer->draw_string(20, height - 40, score, 1);
}
