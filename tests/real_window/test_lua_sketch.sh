#!/bin/sh
# A shipped script game on the real window: "Sketch Pad" (it draws only on input, so its screen
# can be compared exactly) started from the menu, a few strokes with the pen and the line tool,
# then Escape back to the menu.
. "$(dirname "$0")/lib.sh"

rw_start_xvfb
rw_start_emulator
rw_find_window
rw_wait_log "LuaGameLoader: Found sketch.lua - 'Sketch Pad'"
rw_wait_log "Registered game: Demo Game - Simple test game"

rw_start_game "Sketch Pad"
rw_wait_log "LuaGame: Successfully loaded ../games/lua_examples/sketch.lua"
frames=$RW_START_FRAMES
rw_expect_screen started $frames

# Three pen points make two joined lines; Space picks the line tool, two points make a line.
for input in click:100:100 click:150:120 click:200:200 space click:50:250 click:350:60; do
    case $input in
        space) rw_key space ;;
        click:*) xy=${input#click:}; rw_click "${xy%:*}" "${xy#*:}" ;;
    esac
    frames="$frames $input"
done
rw_expect_screen drawn $frames

rw_key Escape
rw_wait_log "Launcher reset - returning to menu"
rw_expect_screen menu -
rw_close_window
rw_wait_exit 0
# Loaded once, and nothing else from the script host (its other lines are errors and warnings).
[ "$(grep '^LuaGame: ' "$RW_LOG")" = "LuaGame: Successfully loaded ../games/lua_examples/sketch.lua" ] \
    || rw_fail "the script host reported a problem"
