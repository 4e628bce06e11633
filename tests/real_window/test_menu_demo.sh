#!/bin/sh
# The program on a real window: title and size, the menu as the core draws it, the demo game
# started by a click and left after three taps or with Escape, clicks after a resize, and the
# close button ending the program with status 0 while a game runs.
. "$(dirname "$0")/lib.sh"

rw_start_xvfb
rw_start_emulator
rw_find_window
title=$(xdotool getwindowname "$RW_WINDOW")
[ "$title" = "kelvo Emulator" ] || rw_fail "window title \"$title\""
[ "$(rw_window_size)" = 400x300 ] || rw_fail "window size $(rw_window_size), wanted 400x300"

# The registration lines come through the pipe while the program is still running.
rw_wait_log "Registered game: Demo Game - Simple test game"
demo_y=$(rw_row_y "$(rw_row "Demo Game")")
rw_expect_screen menu -

rw_click 100 "$demo_y"
rw_wait_log "Selected game: Demo Game"
rw_expect_screen demo click:100:$demo_y
rw_click 390 290
rw_key space
rw_expect_screen demo_two_taps click:100:$demo_y click:390:290 space
rw_key Return
rw_wait_log_count "Launcher reset - returning to menu" 1
rw_expect_screen menu_after_three_taps -

rw_click 100 "$demo_y"
rw_click 200 200
rw_expect_screen demo_one_tap click:100:$demo_y click:200:200
rw_key Escape
rw_wait_log_count "Launcher reset - returning to menu" 2
rw_expect_screen menu_after_escape -

# The image is stretched with the window; a click lands on what is under the pointer.
xdotool windowsize "$RW_WINDOW" 800 600
rw_until test "$(rw_window_size)" = 800x600 || rw_fail "window not resized"
SCALE=2 rw_expect_screen menu_resized -
rw_click 200 $((2 * demo_y))
rw_wait_log "Touch at (100,$demo_y) in launcher"
rw_wait_log_count "Selected game: Demo Game" 3
SCALE=2 rw_expect_screen demo_resized click:100:$demo_y

rw_close_window
rw_wait_exit 0
