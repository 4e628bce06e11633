#!/bin/sh
# kelvo_run --window --watch: a script rewritten in each way an editor saves (in place and
# half-written for a while, deleted and written back, renamed over) is reloaded once per save
# and the window shows the new version's picture; a syntax error shows the error box over the
# game's screen and logs the error; the fix removes the box. Only the last version's errors
# count for the exit status.
. "$(dirname "$0")/lib.sh"
: "${KELVO_RUN:?}"
A=$KELVO_ARTIFACTS
S=$A/game.lua

# version N: a filled square whose place says which version runs.
version() {
    printf 'function draw()\n  renderer.rect(%d, 150, 40, 40, true, true)\nend\n' $((60 * $1))
}

# want NAME: the picture of the script as it is now, from a headless run of a copy of it.
want() {
    cp "$S" "$A/$1.lua"
    "$KELVO_RUN" --quiet --png "$A/$1.want.png" "$A/$1.lua" 2>/dev/null || true
}

shows() {
    rw_expect_picture "$1" "$A/$1.want.png" "${2:-0}"
}

reloads() {
    rw_wait_log_count "Reloaded $S" "$1"
    [ "$(grep -cxF "Reloaded $S" "$RW_LOG")" = "$1" ] || rw_fail "more than $1 reloads"
}

rw_start_xvfb
version 1 >"$S"
want v1
RW_TITLE="kelvo Emulator - game.lua"
# The watcher's long waits (2 s for a file its writer holds open, 1 s before a deleted file is
# gone) made longer than any pause below can be on a busy machine; SETTLE stays as it is.
export KELVO_RUN_SETTLE_WHILE_OPEN_MS=3600000 KELVO_RUN_GONE_AFTER_MS=3600000
rw_start_program "$KELVO_RUN" --window --watch "$S"
rw_find_window
shows v1

# In place, by a writer that keeps the file open while half of it is written.
exec 3>"$S"
version 2 | head -c 30 >&3
sleep 0.6   # well past SETTLE: only the open writer holds the reload back
version 2 | tail -c +31 >&3
exec 3>&-
want v2
reloads 1
shows v2

# Deleted, then written back.
rm "$S"
sleep 0.3   # well past SETTLE
version 3 >"$S"
want v3
reloads 2
shows v3

# Written beside it and renamed over it.
version 4 >"$A/game.lua.tmp"
mv "$A/game.lua.tmp" "$S"
want v4
reloads 3
shows v4

# A syntax error: logged, and the box over the (empty) screen of the script that did not load.
printf 'function draw(\n' >"$S"
want broken
reloads 4
rw_until grep -q '^LuaGame Error \[load script\]: .*:2: .*expected near <eof>$' "$RW_ERR" ||
    rw_fail "the syntax error was not logged"
shows broken 100
if rw_shows_picture broken_whole "$A/broken.want.png"; then rw_fail "no error box over the screen"; fi

# The fix: the box goes.
version 5 >"$S"
want v5
reloads 5
shows v5

[ "$(grep -c '^LuaGame Error' "$RW_ERR")" = 1 ] || rw_fail "errors besides the syntax error"
! grep -q ' is gone; ' "$RW_ERR" || rw_fail "the deleted script was taken as gone for good"
! grep -q '^LuaGame Error' "$RW_LOG" || rw_fail "a script error in the log on standard output"
rw_close_window
rw_wait_exit 0
tail -n 1 "$RW_ERR" | grep -q '^kelvo_run: [0-9]* frames, 0 script errors (and 1 in 1 earlier version of 6), ' ||
    rw_fail "summary: $(tail -n 1 "$RW_ERR")"
