/*
 * Plays the game through touch and button events and checks its log lines, board, scores and
 * pixels. The fixture holds one initialised game; most tests set up a position by touching cell
 * centres in alternating turns, X first, and then examine one decisive event. Scores live in the
 * game object across restarts, while board, turn, cursor and move count start over. The drawing
 * tests compare parts of the screen with pixel sets computed here or with shapes drawn on a
 * reference screen.
 */
#include "games/tictactoe_game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/game_launcher.h"
#include "graphics/low_level_gui.h"
#include "host/device.h"
#include "host/input_manager.h"
#include "support/pixel_set.h"

namespace {

// Takes plain ints so that the case tables need no casts; the values used all fit int16_t, down to
// -32768.
InputEvent event_of(InputType type, int x = 0, int y = 0) {
    InputEvent event;
    event.type = type;
    event.x = int16_t(x);
    event.y = int16_t(y);
    event.valid = true;
    return event;
}

struct Cell {
    int row;
    int col;
};

// A 400 x 300 game over its own framebuffer, freshly initialised.
struct TicTacToeTest : testing::Test {
    TicTacToeTest()
        : gui(&screen.renderer, font_5x5_obj), game(400, 300, &screen.renderer, &gui, &input) {
        game.init();
    }

    // Runs one event and returns what it wrote to standard output.
    std::string logged(const InputEvent& event, bool* changed = nullptr) {
        // Captures just this one update. `changed` is optional and receives the update's result
        // when given.
        testing::internal::CaptureStdout();
        const bool result = game.update(event);
        if (changed) *changed = result;
        return testing::internal::GetCapturedStdout();
    }

    bool touch(int x, int y) {
        bool changed = false;
        logged(event_of(TOUCH_DOWN, x, y), &changed);
        return changed;
    }
    // Touches the centre of a cell.
    bool touch_cell(Cell cell) {
        // Cells are 66 pixels wide and high from (180, 80), and 33 leads to the middle: cell (1,2)
        // is touched at (345, 179).
        return touch(180 + 66 * cell.col + 33, 80 + 66 * cell.row + 33);
    }
    void touch_cells(const std::vector<Cell>& cells) {
        // A failed ASSERT leaves this helper but not the calling test. A touch that restarts a
        // finished game also returns true, so a list must not continue past the deciding move.
        for (const Cell& cell : cells) ASSERT_TRUE(touch_cell(cell)) << cell.row << "," << cell.col;
    }

    std::string board_text() const {
        std::string text;
        // Reading order: cell (r, c) ends up at index r * 3 + c. Cell values 0, 1 and 2 become
        // '.', 'X' and 'O'.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) text += ".XO"[game.get_cell(r, c)];
        return text;
    }

    PixelSet drawn(int x0, int y0, int x1, int y1) {
        // Cleared before each draw, so a cursor or piece from an earlier state cannot linger in
        // the result.
        screen.renderer.clear_buffer();
        game.draw();
        return lit_pixels_in(screen.renderer, x0, y0, x1, y1);
    }

    // The game is given pointers to the three members before it, so it has to be declared last:
    // built after them and destroyed before them.
    TestScreen screen;
    LowLevelGUI gui;
    InputManager input;
    TicTacToeGame game;
};

// A full board without a line, filled by touches in alternating turns, (2,2) left empty:
//   X O X
//   X O O
//   O X .
const std::vector<Cell> EIGHT_WITHOUT_LINE = {
    {0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0},
};

}  // namespace

TEST_F(TicTacToeTest, TouchPointsHitTheirCellOrAreRejected) {
    struct Case {
        int x, y;
        int row, col;  // -1: nothing placed
        const char* log;  // after the "Touch down" line
    };
    // The board is 200 pixels wide but three cells cover only 198, x 180 to 377 and y 80 to 277.
    // At x 378 or 379, (378 - 180) / 66 gives 3, which is no column, so the touch is dropped
    // without a second log line. From 380 on it counts as outside and is logged as such. The same
    // holds for y from 278 and from 280.
    const Case cases[] = {
        {180,    80,     0,  0,  "Touch at [0,0] (pixel 180,80) by player 1\n"},
        {245,    145,    0,  0,  "Touch at [0,0] (pixel 245,145) by player 1\n"},
        {246,    146,    1,  1,  "Touch at [1,1] (pixel 246,146) by player 1\n"},
        {377,    277,    2,  2,  "Touch at [2,2] (pixel 377,277) by player 1\n"},
        {378,    100,    -1, -1, ""},
        {200,    278,    -1, -1, ""},
        {379,    279,    -1, -1, ""},
        {380,    100,    -1, -1, "Touch outside board: 380,100\n"},
        {179,    100,    -1, -1, "Touch outside board: 179,100\n"},
        {200,    79,     -1, -1, "Touch outside board: 200,79\n"},
        {200,    280,    -1, -1, "Touch outside board: 200,280\n"},
        {0,      0,      -1, -1, "Touch outside board: 0,0\n"},
        {-1,     -1,     -1, -1, "Touch outside board: -1,-1\n"},
        {-200,   150,    -1, -1, "Touch outside board: -200,150\n"},
        {-32768, -32768, -1, -1, "Touch outside board: -32768,-32768\n"},
        {32767,  32767,  -1, -1, "Touch outside board: 32767,32767\n"},
        {250,    32767,  -1, -1, "Touch outside board: 250,32767\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch " << c.x << "," << c.y);
        // Each case starts from an empty board with player 1 to move; otherwise the second touch
        // on (0,0) would find it occupied.
        game.init();
        bool changed = false;
        const std::string down =
            "Touch down at (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")\n";
        EXPECT_EQ(logged(event_of(TOUCH_DOWN, c.x, c.y), &changed), down + c.log);
        EXPECT_EQ(changed, c.row >= 0);
        std::string want = ".........";
        // A hit on (1,1), for example, puts the X at index 4.
        if (c.row >= 0) want[size_t(c.row * 3 + c.col)] = 'X';
        EXPECT_EQ(board_text(), want);
        EXPECT_EQ(game.get_move_count(), c.row >= 0 ? 1 : 0);
        EXPECT_EQ(game.get_current_player(), c.row >= 0 ? 2 : 1);
    }
}

TEST_F(TicTacToeTest, TouchOnOccupiedCellIsLoggedAndChangesNothing) {
    // (200, 100) and the later (210, 90) are different points of the same cell, (0,0).
    ASSERT_TRUE(touch(200, 100));
    bool changed = true;
    EXPECT_EQ(logged(event_of(TOUCH_DOWN, 210, 90), &changed),
              "Touch down at (210,90)\nCell [0,0] already occupied\n");
    EXPECT_FALSE(changed);
    EXPECT_EQ(board_text(), "X........");
    // The rejected touch does not cost player 2 the turn.
    EXPECT_EQ(game.get_current_player(), 2);
    EXPECT_EQ(game.get_move_count(), 1);
}

TEST_F(TicTacToeTest, OtherEventTypesAreIgnored) {
    for (InputType type : {NONE, TOUCH_MOVE, TOUCH_UP, GESTURE, FRAME_TICK}) {
        // As a TOUCH_DOWN this point would place a piece at (1,1), so it is the type that makes
        // the game ignore it.
        EXPECT_EQ(logged(event_of(type, 246, 146)), "") << type;
        EXPECT_EQ(board_text(), ".........");
    }
    EXPECT_FALSE(game.wants_to_exit());
    EXPECT_FALSE(game.wants_frame_updates());
    EXPECT_EQ(game.get_type(), 0);
}

TEST_F(TicTacToeTest, CursorMovesInReadingOrderAndWraps) {
    // The cursor starts in the centre. Six steps take it to the end of the second row, through the
    // third, and from (2,2) round to (0,0).
    EXPECT_EQ(game.get_selected_row(), 1);
    EXPECT_EQ(game.get_selected_col(), 1);
    const char* const logs[] = {
        "Selection moved to [1,2]\n", "Selection moved to [2,0]\n", "Selection moved to [2,1]\n",
        "Selection moved to [2,2]\n", "Selection moved to [0,0]\n", "Selection moved to [0,1]\n",
    };
    for (const char* log : logs) {
        bool changed = false;
        EXPECT_EQ(logged(event_of(BUTTON_0), &changed), log);
        EXPECT_TRUE(changed);
    }
}

TEST_F(TicTacToeTest, CursorSkipsOccupiedCells) {
    touch_cells({{0, 0}, {0, 1}, {1, 2}});
    logged(event_of(BUTTON_0));  // (1,1) -> (2,0)
    logged(event_of(BUTTON_0));  // -> (2,1)
    // After (2,2) the search wraps, passes the taken (0,0) and (0,1) and stops at (0,2). The last
    // step below jumps over (1,2) in the same way, from (1,1) to (2,0).
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [2,2]\n");
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [0,2]\n");
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [1,0]\n");
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [1,1]\n");
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [2,0]\n");
}

TEST_F(TicTacToeTest, LastEmptyCellKeepsTheCursorAndPlacingThereTies) {
    touch_cells(EIGHT_WITHOUT_LINE);
    // Every other cell is taken, so one press goes straight from the centre to (2,2).
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [2,2]\n");
    // Nine steps bring the cursor round to the one empty cell it started from.
    EXPECT_EQ(logged(event_of(BUTTON_0)), "Selection moved to [2,2]\n");
    bool changed = false;
    EXPECT_EQ(logged(event_of(BUTTON_1), &changed), "Piece placed at [2,2]\n");
    EXPECT_TRUE(changed);
    // Eight pieces are down, so the ninth is X's. It fills the board without completing a line.
    EXPECT_EQ(board_text(), "XOXXOOOXX");
    EXPECT_TRUE(game.is_game_over());
    // 3 stands for a tie, next to 1 and 2 for the players and 0 for an open game. It raises the
    // tie count and leaves both win counts alone.
    EXPECT_EQ(game.get_winner(), 3);
    EXPECT_EQ(game.check_winner(), 3);
    EXPECT_EQ(game.get_ties(), 1);
    EXPECT_EQ(game.get_x_wins(), 0);
    EXPECT_EQ(game.get_o_wins(), 0);
    EXPECT_EQ(game.get_move_count(), 9);
}

TEST_F(TicTacToeTest, Button1PlacesAtTheCursorOnlyOnEmptyCells) {
    bool changed = false;
    EXPECT_EQ(logged(event_of(BUTTON_1), &changed), "Piece placed at [1,1]\n");
    EXPECT_TRUE(changed);
    EXPECT_EQ(board_text(), "....X....");
    // Placing a piece does not move the cursor, so the next press meets the same, now occupied,
    // cell.
    EXPECT_EQ(game.get_selected_row(), 1);
    EXPECT_EQ(game.get_selected_col(), 1);
    EXPECT_EQ(game.get_current_player(), 2);

    // Unlike a touch on an occupied cell, the button leaves no log line. The turn stays with
    // player 2.
    EXPECT_EQ(logged(event_of(BUTTON_1), &changed), "");
    EXPECT_FALSE(changed);
    EXPECT_EQ(board_text(), "....X....");
    EXPECT_EQ(game.get_current_player(), 2);
    EXPECT_EQ(game.get_move_count(), 1);
}

TEST_F(TicTacToeTest, RowAndColumnCompletedByTheNinthMoveIsOneWin) {
    // X holds (0,1), (0,2), (1,0) and (2,0), so (0,0) is the last empty cell and completes both
    // the top row and the left column.
    touch_cells({{0, 1}, {1, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 1}, {2, 0}, {2, 2}});
    EXPECT_EQ(game.get_winner(), 0);
    EXPECT_EQ(game.get_current_player(), 1);
    EXPECT_EQ(logged(event_of(TOUCH_DOWN, 200, 100)),
              "Touch down at (200,100)\nTouch at [0,0] (pixel 200,100) by player 1\n");
    EXPECT_EQ(board_text(), "XXXXOOXOO");
    EXPECT_TRUE(game.is_game_over());
    // The board is full as well, so this also shows that a line counts before a tie.
    EXPECT_EQ(game.get_winner(), 1);
    // Two lines finished by one move are still one win.
    EXPECT_EQ(game.get_x_wins(), 1);
    EXPECT_EQ(game.get_ties(), 0);
    // The turn does not pass on after the deciding move, so the current player is still the one
    // who made it.
    EXPECT_EQ(game.get_current_player(), 1);
    EXPECT_EQ(game.get_move_count(), 9);
}

TEST_F(TicTacToeTest, CheckWinnerFindsEveryLine) {
    struct Case {
        std::vector<Cell> moves;  // alternating X, O, X, ...
        uint8_t winner;
    };
    // X has the odd moves and O the even ones. The second case, for instance, gives O (0,2), (1,2)
    // and (2,2) with its third piece. The last case is an open position, where the result must be
    // 0.
    const Case cases[] = {
        {{{2, 0}, {0, 0}, {2, 1}, {0, 1}, {2, 2}},         1},  // bottom row
        {{{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 1}, {2, 2}}, 2},  // right column
        {{{0, 0}, {0, 1}, {1, 1}, {0, 2}, {2, 2}},         1},  // diagonal
        {{{0, 0}, {0, 2}, {0, 1}, {1, 1}, {2, 2}, {2, 0}}, 2},  // anti-diagonal
        {{{0, 0}, {1, 1}, {2, 2}},                         0},
    };
    for (const Case& c : cases) {
        // The game is shared by all cases, so the previous win has to be cleared first; a touch on
        // a finished game would restart it instead of placing a piece.
        game.init();
        touch_cells(c.moves);
        EXPECT_EQ(game.check_winner(), c.winner) << board_text();
        EXPECT_EQ(game.is_game_over(), c.winner != 0) << board_text();
    }
}

TEST_F(TicTacToeTest, WinningMoveNamesItsPlayerAndResultFreezesTheBoard) {
    touch_cells({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}});
    // O already has (1,0) and (1,1). The touch falls in column (377 - 180) / 66 = 2 and row (190 -
    // 80) / 66 = 1 and completes the middle row.
    EXPECT_EQ(logged(event_of(TOUCH_DOWN, 377, 190)),
              "Touch down at (377,190)\nTouch at [1,2] (pixel 377,190) by player 2\n");
    EXPECT_TRUE(game.is_game_over());
    EXPECT_EQ(game.get_winner(), 2);
    EXPECT_EQ(game.get_o_wins(), 1);
    EXPECT_EQ(game.get_current_player(), 2);

    bool changed = true;
    // BUTTON_1 neither places a piece nor restarts once there is a result. A touch or BUTTON_0 is
    // needed for that, as the next test shows.
    EXPECT_EQ(logged(event_of(BUTTON_1), &changed), "");
    EXPECT_FALSE(changed);
    EXPECT_EQ(board_text(), "XX.OOO..X");
    EXPECT_TRUE(game.is_game_over());
}

TEST_F(TicTacToeTest, ScoresSurviveRestartsByTouchOrButton0) {
    // O wins; a touch far off the screen restarts without a log line.
    touch_cells({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {1, 2}});
    bool changed = false;
    // On a finished game the position of a touch does not matter, and not even the usual "Touch
    // down" line is written.
    EXPECT_EQ(logged(event_of(TOUCH_DOWN, -32768, 32767), &changed), "");
    EXPECT_TRUE(changed);
    EXPECT_FALSE(game.is_game_over());
    EXPECT_EQ(board_text(), ".........");
    EXPECT_EQ(game.get_current_player(), 1);
    EXPECT_EQ(game.get_winner(), 0);
    EXPECT_EQ(game.get_move_count(), 0);
    EXPECT_EQ(game.get_selected_row(), 1);
    EXPECT_EQ(game.get_selected_col(), 1);

    // X wins the top row; BUTTON_0 restarts.
    touch_cells({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}});
    // Here BUTTON_0 restarts instead of moving the cursor, so no "Selection moved" line appears
    // and the cursor is back in the centre.
    EXPECT_EQ(logged(event_of(BUTTON_0), &changed), "");
    EXPECT_TRUE(changed);
    EXPECT_FALSE(game.is_game_over());
    EXPECT_EQ(game.get_selected_row(), 1);
    EXPECT_EQ(game.get_selected_col(), 1);

    touch_cells(EIGHT_WITHOUT_LINE);
    // The ninth piece fills the board and makes the tie, so each of the three counters now stands
    // at 1.
    touch_cells({{2, 2}});
    EXPECT_EQ(game.get_x_wins(), 1);
    EXPECT_EQ(game.get_o_wins(), 1);
    EXPECT_EQ(game.get_ties(), 1);
    // Restarting after a tie neither counts the finished game a second time nor clears the scores.
    touch(0, 0);
    EXPECT_EQ(game.get_x_wins(), 1);
    EXPECT_EQ(game.get_o_wins(), 1);
    EXPECT_EQ(game.get_ties(), 1);
    EXPECT_EQ(game.get_move_count(), 0);
}

TEST(TicTacToeRegistration, FirstBuiltInRowBuildsAFreshGame) {
    Device device;
    // A launcher of its own, so the list holds exactly what register_builtin_games adds.
    GameLauncher launcher(400, 300, &device.renderer, &device.gui, &device.input);
    testing::internal::CaptureStdout();
    register_builtin_games(launcher);
    testing::internal::GetCapturedStdout();
    const std::vector<GameEntry>& entries = launcher.entries();
    // front() and back() below need a non-empty list. The check asks for at least two entries, so
    // further games may be registered between the first and the last.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_STREQ(entries.front().name, "Tic-Tac-Toe");
    EXPECT_STREQ(entries.front().description, "Classic 2-player game");
    EXPECT_STREQ(entries.back().name, "Demo Game");
    // The factory hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Game> game(
        entries.front().factory(400, 300, &device.renderer, &device.gui, &device.input));
    // The cast gives null for any other game type, and the ASSERT stops the test before the
    // pointer is used.
    TicTacToeGame* tictactoe = dynamic_cast<TicTacToeGame*>(game.get());
    ASSERT_NE(tictactoe, nullptr);
    tictactoe->init();
    EXPECT_EQ(tictactoe->get_x_wins(), 0);
    EXPECT_EQ(tictactoe->get_o_wins(), 0);
    EXPECT_EQ(tictactoe->get_ties(), 0);
}

namespace {

// The pixels of a one-pixel line of a plus-shaped brush with arm 1 (thickness 2 or 3).
void add_horizontal(PixelSet& set, int x0, int x1, int y) {
    // The brush makes the line three pixels thick and adds one pixel beyond each end at its
    // middle. For x 180 to 380 at y 146 that is rows 145 to 147, plus (179, 146) and (381, 146).
    for (int x = x0; x <= x1; ++x)
        for (int dy = -1; dy <= 1; ++dy) set.insert({x, y + dy});
    set.insert({x0 - 1, y});
    set.insert({x1 + 1, y});
}

void add_vertical(PixelSet& set, int x, int y0, int y1) {
    // The same brush turned upright: x 246 from y 80 to 280 covers columns 245 to 247, plus (246,
    // 79) and (246, 281).
    for (int y = y0; y <= y1; ++y)
        for (int dx = -1; dx <= 1; ++dx) set.insert({x + dx, y});
    set.insert({x, y0 - 1});
    set.insert({x, y1 + 1});
}

void add_outline(PixelSet& set, int x0, int y0, int x1, int y1) {
    // One pixel thick with both ends included. Corners are inserted twice, which a set absorbs.
    for (int x = x0; x <= x1; ++x) {
        set.insert({x, y0});
        set.insert({x, y1});
    }
    for (int y = y0; y <= y1; ++y) {
        set.insert({x0, y});
        set.insert({x1, y});
    }
}

// Grid lines and the thick border of the board at x = 180, y = 80.
PixelSet board_lines() {
    // Inner lines stand at multiples of 66 from the corner: x 246 and 312, y 146 and 212. They run
    // to 380 and 280, one pixel further than the border at 379 and 279, so their tips show outside
    // it at 381 and 281.
    PixelSet set;
    add_vertical(set, 246, 80, 280);
    add_vertical(set, 312, 80, 280);
    add_horizontal(set, 180, 380, 146);
    add_horizontal(set, 180, 380, 212);
    add_horizontal(set, 180, 379, 80);
    add_horizontal(set, 180, 379, 279);
    add_vertical(set, 180, 80, 279);
    add_vertical(set, 379, 80, 279);
    return set;
}

// Board area, clear of the window's rounded corner and of the score line.
constexpr int BOARD_X0 = 172, BOARD_Y0 = 70, BOARD_X1 = 383, BOARD_Y1 = 284;
// Area of the symbol of the player to move, centred at (60, 150).
constexpr int SYMBOL_X0 = 30, SYMBOL_Y0 = 120, SYMBOL_X1 = 90, SYMBOL_Y1 = 180;

}  // namespace

TEST_F(TicTacToeTest, BoardShowsGridBorderAndCursor) {
    PixelSet want = board_lines();
    add_outline(want, 251, 151, 306, 206);  // centre cell (246, 146) + 5, 56 x 56
    EXPECT_PIXELS(drawn(BOARD_X0, BOARD_Y0, BOARD_X1, BOARD_Y1), want);

    // The comparison is exact, so it also shows that the outline around the centre cell is gone.
    // The new one starts at 312 + 5 = 317 and ends 55 pixels further, at 372.
    logged(event_of(BUTTON_0));  // cursor to (1,2) at (312, 146)
    want = board_lines();
    add_outline(want, 317, 151, 372, 206);
    EXPECT_PIXELS(drawn(BOARD_X0, BOARD_Y0, BOARD_X1, BOARD_Y1), want);
}

TEST_F(TicTacToeTest, PlayerToMoveIsShownLeftOfTheBoard) {
    PixelSet x_symbol;
    // Two diagonals cross at (60, 150), reaching 16 pixels each way: x 44 to 76, y 134 to 166.
    // Each point is widened by a plus-shaped brush with arm 2.
    for (int i = 0; i <= 32; ++i)
        for (int arm = -2; arm <= 2; ++arm) {
            x_symbol.insert({44 + i + arm, 134 + i});
            x_symbol.insert({44 + i, 134 + i + arm});
            x_symbol.insert({76 - i + arm, 134 + i});
            x_symbol.insert({76 - i, 134 + i + arm});
        }
    EXPECT_PIXELS(drawn(SYMBOL_X0, SYMBOL_Y0, SYMBOL_X1, SYMBOL_Y1), x_symbol);

    touch_cell({0, 0});
    TestScreen reference;
    // After X's move it is O's turn. Its symbol is a ring of four circles, radius 13 to 16,
    // whereas the pieces on the board use three, 14 to 16.
    for (int radius = 13; radius <= 16; ++radius)
        reference.renderer.draw_circle(60, 150, radius, true);
    EXPECT_PIXELS(drawn(SYMBOL_X0, SYMBOL_Y0, SYMBOL_X1, SYMBOL_Y1),
                  lit_pixels_in(reference.renderer, SYMBOL_X0, SYMBOL_Y0, SYMBOL_X1, SYMBOL_Y1));
}

TEST_F(TicTacToeTest, PiecesAndResultScreen) {
    // X wins the left column; the result screen has no cursor and no symbol to move.
    touch_cells({{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 0}});
    TestScreen reference;
    LowLevelRenderer& r = reference.renderer;
    for (int row = 0; row < 3; ++row) {
        // Column 0 has its centre at x 180 + 33 = 213, and the rows have theirs at y 113, 179 and
        // 245. Each X reaches 16 pixels from there.
        const int cy = 80 + 66 * row + 33;
        r.draw_line(213 - 16, cy - 16, 213 + 16, cy + 16, true, 3);
        r.draw_line(213 + 16, cy - 16, 213 - 16, cy + 16, true, 3);
    }
    for (int radius = 14; radius <= 16; ++radius) {
        // O's two pieces: (0,1) has its centre at x 180 + 66 + 33 = 279, and (2,2) at (345, 245).
        r.draw_circle(279, 113, radius, true);
        r.draw_circle(345, 245, radius, true);
    }
    // The reference holds nothing outside the board area, so all its pixels can be taken and the
    // grid and border added.
    PixelSet want = lit_pixels(r);
    const PixelSet lines = board_lines();
    want.insert(lines.begin(), lines.end());
    EXPECT_PIXELS(drawn(BOARD_X0, BOARD_Y0, BOARD_X1, BOARD_Y1), want);
    EXPECT_PIXELS(drawn(SYMBOL_X0, SYMBOL_Y0, SYMBOL_X1, SYMBOL_Y1), PixelSet{});

    // The reference screen is used again, now for the texts, so the pieces have to go first.
    r.clear_buffer();
    r.set_font(&font_5x5_obj);
    r.draw_string(20, 40, "X WINS!", 1);
    r.draw_string(20, 55, "Touch to restart", 1);
    // The win is already counted, and the five moves of the finished game are still shown until
    // the restart.
    r.draw_string(20, 260, "X:1  O:0  Tie:0  Moves:5", 1);
    EXPECT_PIXELS(drawn(12, 35, 170, 70), lit_pixels_in(r, 12, 35, 170, 70));
    EXPECT_PIXELS(drawn(12, 255, 170, 270), lit_pixels_in(r, 12, 255, 170, 270));
}

TEST_F(TicTacToeTest, DrawsWindowAndTextsInTheCurrentTextColour) {
    TestScreen reference;
    LowLevelGUI reference_gui(&reference.renderer, font_5x5_obj);
    LowLevelRenderer& r = reference.renderer;
    delete reference_gui.draw_new_window(10, 10, 380, 280, "Tic-Tac-Toe");
    r.set_font(&font_5x5_obj);
    r.draw_string(20, 40, "Turn: X", 1);
    r.draw_string(20, 55, "Touch cell to play", 1);
    r.draw_string(20, 260, "X:0  O:0  Tie:0  Moves:0", 1);
    // Only parts free of the board are compared: the strip above it with title and upper texts,
    // then the bottom left corner with the score line.
    EXPECT_PIXELS(drawn(0, 0, 399, 70), lit_pixels_in(r, 0, 0, 399, 70));
    EXPECT_PIXELS(drawn(0, 250, 170, 299), lit_pixels_in(r, 0, 250, 170, 299));

    // With the text colour off, the title and the texts leave no pixels on the cleared screen.
    screen.renderer.set_text_color(false);
    // The area begins at x 12, inside the window's frame, whose pixels would otherwise be counted
    // along with the texts.
    PixelSet texts = drawn(12, 35, 170, 70);
    const PixelSet score = drawn(12, 255, 170, 270);
    texts.insert(score.begin(), score.end());
    EXPECT_PIXELS(texts, PixelSet{});
    // Drawing must leave the caller's colour setting as it was, also after two full draws.
    EXPECT_FALSE(screen.renderer.get_current_text_color());
}
