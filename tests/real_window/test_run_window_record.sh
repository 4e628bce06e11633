#!/bin/sh
# kelvo_run --window --record: shipped games played by hand in the window, then the recording
# replayed headless with the same seed must end on the very same frame (both runs write their
# last frame with --png). Snake is steered with keys at scale 1; Sketch Pad is drawn on with
# clicks in a window opened twice as large, whose clicks must be recorded in screen pixels
# (--scale also enlarges the captures, in both runs). Then the titles of the other kinds of GAME.
. "$(dirname "$0")/lib.sh"
: "${KELVO_RUN:?}"
A=$KELVO_ARTIFACTS

rw_start_xvfb

# The lines a recording holds so far (it is written out a few times a second).
rw_recorded() {
    if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi
}

rw_recorded_more() {
    [ "$(rw_recorded "$1")" -gt "$2" ]
}

# play NAME SCRIPT SCALE INPUTS...: plays SCRIPT in the window, records it, replays it headless.
play() {
    name=$1 script=$2 scale=$3
    shift 3
    RW_TITLE="kelvo Emulator - $(basename "$script")"
    RW_SCALE=$scale
    rw_start_program "$KELVO_RUN" --window --seed 7 --scale "$scale" --record "$A/$name.txt" \
        --png "$A/$name.window.png" "$script"
    rw_find_window
    size=$(rw_window_size)
    [ "$size" = "$((400 * scale))x$((300 * scale))" ] || rw_fail "$name: window is $size"
    # Each input is sent once the window shows the one before. Snake's screen changes on its own,
    # so there (animated=yes) it is sent once the one before is in the recording. A `wait` only
    # lets the game run on; the replay follows the recording however long it was.
    for input in "$@"; do
        recorded=$(rw_recorded "$A/$name.txt")
        case $input in
            click:*) xy=${input#click:}; rw_click $((${xy%:*} * scale)) $((${xy#*:} * scale)) ;;
            wait) sleep 0.5; continue ;;
            *) rw_key "$input" ;;
        esac
        [ "$animated" = no ] || rw_until rw_recorded_more "$A/$name.txt" "$recorded" ||
            rw_fail "$name: $input was not recorded"
    done
    if [ "$close_by" = kill ]; then kill -TERM "$RW_PID"; else rw_close_window; fi
    rw_wait_exit 0
    cp "$RW_LOG" "$A/$name.stdout.log"
    cp "$RW_ERR" "$A/$name.stderr.log"
    [ -s "$A/$name.window.png" ] || rw_fail "$name: no picture of the window's last frame"

    "$KELVO_RUN" --seed 7 --quiet --scale "$scale" --input "$A/$name.txt" --png "$A/$name.replay.png" "$script" \
        2>"$A/$name.replay.stderr.log" || rw_fail "$name: the replay failed: $(cat "$A/$name.replay.stderr.log")"
    window_frames=$(tail -n 1 "$A/$name.stderr.log" | sed 's/^kelvo_run: \([0-9]*\) frames.*/\1/')
    replay_frames=$(tail -n 1 "$A/$name.replay.stderr.log" | sed 's/^kelvo_run: \([0-9]*\) frames.*/\1/')
    [ "$window_frames" = "$replay_frames" ] || rw_fail "$name: $window_frames frames in the window, $replay_frames replayed"
    cmp -s "$A/$name.window.png" "$A/$name.replay.png" || {
        $RW_COMPARE "$A/$name.window.png" "$A/$name.replay.png" "$A/$name.diff.png" 2>/dev/null || true
        rw_fail "$name: the replay's last frame differs from the window's (see $name.diff.png)"
    }
}

close_by=window animated=yes
play snake ../games/lua_examples/snake.lua 1 wait Return wait space space wait Return wait
grep -qx '[0-9]* key1' "$A/snake.txt" || rw_fail "snake: no key recorded"
[ "$(tail -n 1 "$A/snake.txt" | cut -d' ' -f2)" = close ] || rw_fail "snake: the recording does not end in close"

animated=no
play sketch ../games/lua_examples/sketch.lua 2 click:100:100 click:150:120 click:200:200 space \
    click:50:250 click:350:60
grep -qx '[0-9]* touch 150 120' "$A/sketch.txt" || rw_fail "sketch: clicks not recorded in screen pixels"

# A polite kill (as Ctrl-C in its terminal) closes the window as its close button does: the
# recording still ends in close and replays to the same last frame.
close_by=kill animated=yes
play killed ../games/lua_examples/snake.lua 1 wait Return wait
[ "$(tail -n 1 "$A/killed.txt" | cut -d' ' -f2)" = close ] || rw_fail "killed: no close recorded"

# Titles: a built-in game's menu name, and the plain title at the menu.
for case in "Tycora:kelvo Emulator - Tycora" ":kelvo Emulator"; do
    RW_TITLE=${case#*:}
    RW_SCALE=1
    if [ -n "${case%%:*}" ]; then rw_start_program "$KELVO_RUN" --window "${case%%:*}"
    else rw_start_program "$KELVO_RUN" --window; fi
    rw_find_window
    rw_close_window
    rw_wait_exit 0
done
