#!/bin/sh
# Tic-tac-toe on the real window: started by a click on its row, one short match won by X with
# clicks on the cells, the result screen and the restarted board (score kept) compared with the
# core's framebuffer, then Escape back to the menu.
. "$(dirname "$0")/lib.sh"

rw_start_xvfb
rw_start_emulator
rw_find_window
rw_wait_log "Registered game: Tic-Tac-Toe - Classic 2-player game"
row_y=$(rw_row_y "$(rw_row "Tic-Tac-Toe")")

rw_click 100 "$row_y"
rw_wait_log "Selected game: Tic-Tac-Toe"
frames="click:100:$row_y"
rw_expect_screen board_empty $frames

# Cell centres: column c at x = 213 + 66c, row r at y = 113 + 66r.
for move in 213:113 213:179 279:113 279:179 345:113; do
    x=${move%:*}
    y=${move#*:}
    rw_click "$x" "$y"
    frames="$frames click:$x:$y"
done
rw_wait_log "Touch at [0,2] (pixel 345,113) by player 1"
rw_expect_screen x_wins $frames

rw_click 30 200
rw_expect_screen restarted $frames click:30:200
rw_key Escape
rw_wait_log "Launcher reset - returning to menu"
rw_expect_screen menu -

rw_close_window
rw_wait_exit 0
