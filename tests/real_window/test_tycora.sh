#!/bin/sh
# "Tycora" on the real window: started from the menu by a click, the first screens answered
# with Enter and Space (the next-turn screen, then the board screen and its action menu), each
# compared with the core's framebuffer, then Escape back to the menu. Rolling the dice is left
# out: the game seeds its dice from the clock, so later screens differ from run to run.
. "$(dirname "$0")/lib.sh"

rw_start_xvfb
rw_start_emulator
rw_find_window
rw_wait_log "Registered game: Tycora - Classic property trading game"

rw_start_game "Tycora"
frames=$RW_START_FRAMES
rw_expect_screen next_turn $frames
for key in enter space space; do
    case $key in
        enter) rw_key Return ;;
        space) rw_key space ;;
    esac
    frames="$frames $key"
    rw_expect_screen "board_after_$(echo "$frames" | wc -w)" $frames
done

rw_key Escape
rw_wait_log "Launcher reset - returning to menu"
rw_expect_screen menu -
rw_close_window
rw_wait_exit 0
