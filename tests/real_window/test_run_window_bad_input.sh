#!/bin/sh
# kelvo_run --window given what it cannot use: each a clear message and status 2, before any
# window opens; and a watched script that goes away for good, which leaves the last version
# running and says so.
. "$(dirname "$0")/lib.sh"
: "${KELVO_RUN:?}"
A=$KELVO_ARTIFACTS
SNAKE=../games/lua_examples/snake.lua

# refused WANTED_STDERR ARG...: the run ends with status 2, that one line and no game started.
refused() {
    want=$1
    shift
    status=0
    "$KELVO_RUN" "$@" >"$RW_LOG" 2>"$RW_ERR" || status=$?
    [ "$status" = 2 ] || rw_fail "$*: exit status $status, wanted 2"
    [ "$(cat "$RW_ERR")" = "$want" ] || rw_fail "$*: standard error is \"$(cat "$RW_ERR")\""
    [ ! -s "$RW_LOG" ] || rw_fail "$*: something ran"
}

unset DISPLAY
refused "kelvo_run: --window needs an X display and none could be opened (DISPLAY is not set); runs without --window need none" \
    --window "$SNAKE"
"$KELVO_RUN" --quiet --frames 3 "$SNAKE" 2>/dev/null || rw_fail "a headless run needs a display"

rw_start_xvfb
refused "kelvo_run: --watch needs a script GAME, a path ending in .lua (see kelvo_run --help)" --window --watch
refused "kelvo_run: --watch and --record need --window (see kelvo_run --help)" --watch "$SNAKE"
refused "kelvo_run: cannot read $A/missing.lua: No such file or directory" --window --watch "$A/missing.lua"
refused "kelvo_run: cannot write $A/no/such/folder/played.txt: No such file or directory" \
    --window --record "$A/no/such/folder/played.txt" "$SNAKE"
[ ! -e "$A/no" ] || rw_fail "a folder was made for the recording"

# Gone for good: the message, and the game plays on. With --quiet the games' log is silent,
# but a reload is still told on standard output: the script put back is run afresh.
cp ../games/lua_examples/sketch.lua "$A/sketch.lua"
RW_TITLE="kelvo Emulator - sketch.lua"
rw_start_program "$KELVO_RUN" --window --watch --quiet "$A/sketch.lua"
rw_find_window
mv "$A/sketch.lua" "$A/sketch_copy.lua"
rw_until grep -qxF "kelvo_run: $A/sketch.lua is gone; the last version keeps running" "$RW_ERR" ||
    rw_fail "no message that the script is gone"
rw_click 100 100
rw_click 200 200
printf '2 touch 100 100\n+5 touch 200 200\n' >"$A/two_touches.txt"
"$KELVO_RUN" --quiet --input "$A/two_touches.txt" --png "$A/two_touches.png" "$A/sketch_copy.lua" 2>/dev/null
rw_expect_picture still_drawing "$A/two_touches.png"
cp "$A/sketch_copy.lua" "$A/sketch.lua"
rw_wait_log "Reloaded $A/sketch.lua"
"$KELVO_RUN" --quiet --png "$A/fresh.png" "$A/sketch_copy.lua" 2>/dev/null
rw_expect_picture fresh "$A/fresh.png"
rw_close_window
rw_wait_exit 0
[ "$(cat "$RW_LOG")" = "Reloaded $A/sketch.lua" ] || rw_fail "--quiet let more than the reload through"
