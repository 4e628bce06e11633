#!/bin/sh
# Scripts that would hang the program without the time budget, each started from the menu on
# the real window: a backtracking pattern in init, a huge table.move in update, a looping
# finalizer in draw, a looping coroutine in update, a sort that stalls every frame and a looping
# finalizer when the game is closed. Each is stopped with a script error after its second, and Escape brings the menu
# back; closing the window while a stalling game runs ends the program with status 0.
. "$(dirname "$0")/lib.sh"

# The program finds ./lua_examples when run from this folder (and no games/ folder nearby).
folder=$KELVO_ARTIFACTS/run
mkdir -p "$folder/lua_examples"
cd "$folder"
write_script() {
    cat >"lua_examples/$1.lua"
}
write_script stall_1_pattern <<'EOF'
-- NAME: Stall Pattern
function init()
  string.rep("a", 40):find(string.rep("a-", 40) .. "b")
end
EOF
write_script stall_2_table <<'EOF'
-- NAME: Stall Table
function init() game.set_frame_updates(true) end
function update(e)
  if e.type == INPUT.FRAME_TICK and not done then
    done = true
    table.move({}, 1, 0x3fffffff, 2)
  end
end
EOF
write_script stall_3_finalizer <<'EOF'
-- NAME: Stall Finalizer
function draw()
  if done then return end
  done = true
  setmetatable({}, {__gc = function() while true do end end})
  collectgarbage()
end
EOF
write_script stall_4_coroutine <<'EOF'
-- NAME: Stall Coroutine
function init() game.set_frame_updates(true) end
function update(e)
  if e.type == INPUT.FRAME_TICK and not done then
    done = true
    coroutine.wrap(function() while true do end end)()
  end
end
EOF
write_script stall_6_sort <<'EOF'
-- NAME: Stall Sort
function draw()
  table.sort(setmetatable({}, {__len = function() return 0x7ffffffe end, __index = rawlen, __newindex = rawequal}))
end
EOF
write_script stall_5_close <<'EOF'
-- NAME: Stall Close
keep = setmetatable({}, {__gc = function() while true do end end})
EOF

error_line() {
    echo "LuaGame Error [$1]: [string \"./lua_examples/$2.lua\"]:$3: script ran longer than 1 second"
}

rw_start_xvfb
rw_start_emulator
rw_find_window
rw_wait_log "Registered game: Demo Game - Simple test game"
rw_expect_screen menu -

returns=0
back_to_menu() {
    rw_key Escape
    returns=$((returns + 1))
    rw_wait_log_count "Launcher reset - returning to menu" "$returns"
    rw_expect_screen "menu_after_$1" -
}

rw_start_game "Stall Pattern"
rw_wait_log "$(error_line init stall_1_pattern 3)"
back_to_menu pattern

rw_start_game "Stall Table"
rw_wait_log "$(error_line update stall_2_table 6)"
back_to_menu table

rw_start_game "Stall Finalizer"
rw_wait_log "$(error_line __gc stall_3_finalizer 5)"
rw_wait_log "$(error_line draw stall_3_finalizer 7)"
back_to_menu finalizer

rw_start_game "Stall Coroutine"
rw_wait_log "LuaGame Error [update]: [string \"./lua_examples/stall_4_coroutine.lua\"]:6: [string \"./lua_examples/stall_4_coroutine.lua\"]:6: script ran longer than 1 second"
back_to_menu coroutine

# Stalls in every frame: the menu still comes back on Escape.
rw_start_game "Stall Sort"
rw_wait_log "$(error_line draw stall_6_sort 3)"
back_to_menu sort

rw_start_game "Stall Close"
rw_wait_log "LuaGame: Successfully loaded ./lua_examples/stall_5_close.lua"
back_to_menu close
rw_wait_log "$(error_line __gc stall_5_close 2)"

# Closing the window while the stalling game runs: its finalizer gets its second, then the
# program ends normally.
rw_start_game "Stall Close"
rw_close_window
rw_wait_exit 0
[ "$(grep -cxF -- "$(error_line __gc stall_5_close 2)" "$RW_LOG")" = 2 ] \
    || rw_fail "the second close did not stop the finalizer"
