#!/bin/sh
# The program on a real window: title and size, the menu as the core draws it and shown again at
# once when the window is uncovered, its pages turned by touch, the last entry highlighted with
# KEY0 and started by a click, the demo game left after three taps or with Escape, clicks after a
# resize, and the close button ending the program with status 0 while a game runs.
. "$(dirname "$0")/lib.sh"

rw_start_xvfb
rw_start_emulator
rw_find_window
title=$(xdotool getwindowname "$RW_WINDOW")
[ "$title" = "kelvo Emulator" ] || rw_fail "window title \"$title\""
[ "$(rw_window_size)" = 400x300 ] || rw_fail "window size $(rw_window_size), wanted 400x300"

# The registration lines come through the pipe while the program is still running.
rw_wait_log "Registered game: Demo Game - Simple test game"
rw_expect_screen menu -

# Covered by another window and uncovered, or unmapped and mapped again, the window shows its
# picture on the first screenshot after, not only at the next half-second keep-alive. The pointer
# stays away, so that no pointer or focus event asks for the picture instead.
rw_covered() { xdotool search --onlyvisible --name '^xmessage$' >/dev/null 2>&1; }
rw_uncovered() { ! rw_covered; }
xdotool mousemove 1000 900
for round in 1 2 3; do
    xmessage -geometry 400x300+0+0 covering &
    cover=$!
    rw_until rw_covered || rw_fail "no covering window"
    ! rw_screen_matches "$KELVO_ARTIFACTS/menu.want.pgm" "$KELVO_ARTIFACTS/menu_covered_$round.png" ||
        rw_fail "the other window does not cover the menu"
    kill "$cover"
    wait "$cover" 2>/dev/null || true
    rw_until rw_uncovered || rw_fail "the covering window stays"
    rw_expect_screen_at_once "menu_uncovered_$round" -
done
xdotool windowunmap --sync "$RW_WINDOW"
xdotool windowmap --sync "$RW_WINDOW"
rw_expect_screen_at_once menu_mapped_again -

# Other keys, the wheel and Escape in the menu change nothing and log nothing (by the time the
# next input below shows, each was taken or lost in its frame).
lines=$(wc -l <"$RW_LOG")
rw_key_unseen a
rw_key_unseen Escape
rw_key_unseen Tab
rw_click_unseen 100 75 4
rw_click_unseen 100 75 5
rw_expect_screen menu_after_other_input -

# The shipped games make seven entries, two more than fit: a touch on the down mark shows the
# last five, one on the up mark the first five again.
last=$(($(grep -c '^Registered game: ' "$RW_LOG") - 1))
[ "$last" = 6 ] || rw_fail "$((last + 1)) entries, wanted the seven shipped games"
[ "$(rw_row_name "$last")" = "Demo Game" ] || rw_fail "the last entry is not the demo game"
rw_click 370 235
rw_wait_log "Menu selection: 2 ($(rw_row_name 2))"
[ "$(tail -n +$((lines + 1)) "$RW_LOG")" = "Touch at (370,235) in launcher
Menu selection: 2 ($(rw_row_name 2))" ] || rw_fail "ignored input was logged"
rw_expect_screen_at_once menu_last_page click:370:235
rw_click 370 75
rw_wait_log "Menu selection: 0 ($(rw_row_name 0))"
rw_expect_screen_at_once menu_first_page click:370:235 click:370:75
rw_expect_screen menu_first_page_again -

# KEY0 down to the last entry scrolls it into the bottom row, highlighted; a click starts it.
frames=""
for _ in $(seq "$last"); do
    rw_key space
    frames="$frames space"
done
rw_wait_log "Menu selection: $last (Demo Game)"
rw_expect_screen_at_once menu_last_highlighted $frames
rw_click 100 "$(rw_row_y 4)"
rw_wait_log_count "Selected game: Demo Game" 1
demo="$frames click:100:$(rw_row_y 4)"
rw_expect_screen demo $demo
rw_click 390 290 3   # any mouse button is a touch
rw_key space
rw_expect_screen demo_two_taps $demo click:390:290 space
rw_key Return
rw_wait_log_count "Launcher reset - returning to menu" 1
rw_expect_screen menu_after_three_taps -

rw_start_game "Demo Game"
rw_click 200 200
rw_expect_screen_at_once demo_one_tap $demo click:200:200
rw_key Escape
rw_wait_log_count "Launcher reset - returning to menu" 2
rw_expect_screen menu_after_escape -

# KEY0 down to the row, KEY1 to start it.
rw_start_game "Demo Game" keys
rw_expect_screen demo_by_keys $RW_START_FRAMES
rw_key Escape
rw_wait_log_count "Launcher reset - returning to menu" 3
rw_expect_screen menu_after_keys -

# The image is stretched with the window, and a click lands on what is under the pointer: the
# first row at twice its size.
xdotool windowsize "$RW_WINDOW" 800 600
rw_until test "$(rw_window_size)" = 800x600 || rw_fail "window not resized"
RW_SCALE=2
rw_expect_screen menu_resized -
first=$(rw_row_name 0)
rw_click 200 150
rw_wait_log "Touch at (100,75) in launcher"
rw_wait_log "Selected game: $first"
rw_key Escape
rw_wait_log_count "Launcher reset - returning to menu" 4
rw_expect_screen menu_resized_again -

rw_start_game "Demo Game"
rw_expect_screen demo_resized $demo
rw_close_window
rw_wait_exit 0
