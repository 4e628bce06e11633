# Helpers for the real-window tests, sourced by each tests/real_window/test_*.sh. A test runs in
# the build folder (where the program finds ../games/lua_examples) with KELVO_EMULATOR,
# KELVO_FRAME_DUMP, KELVO_SEND_CLOSE and KELVO_ARTIFACTS set by ctest.
#
#   rw_start_xvfb               start a private X server (skips the test if Xvfb is missing)
#   rw_start_emulator           start the program with stdout through a pipe into $RW_LOG
#   rw_start_program PROG ARG...  the same for another program (kelvo_run --window ...)
#   rw_find_window              wait for the window titled $RW_TITLE, set $RW_WINDOW
#   rw_row NAME                 menu row of the game NAME, from the program's registration log
#   rw_start_game NAME [keys]   start a game from the menu (sets $RW_START_FRAMES)
#   rw_click X Y [BUTTON] / rw_key KEY   one input, then wait until the window shows its effect
#                               (rw_click_unseen / rw_key_unseen: an input that shows nothing)
#   rw_expect_screen NAME FRAME...  the window must show what frame_dump draws for FRAME...
#   rw_expect_screen_at_once NAME FRAME...  the same, presented for its own frame (no keep-alive)
#   rw_expect_picture NAME PNG [ROW]  the window must show PNG (at scale 1), from row ROW down;
#                               rw_shows_picture NAME PNG [ROW] only tells whether it does now
#   rw_wait_log TEXT            wait for a log line equal to TEXT (rw_wait_log_count TEXT N)
#   rw_close_window             ask the window to close; rw_wait_exit STATUS checks the status
#                               (and that no glyph errors were logged)
set -eu

: "${KELVO_EMULATOR:?}" "${KELVO_FRAME_DUMP:?}" "${KELVO_SEND_CLOSE:?}" "${KELVO_ARTIFACTS:?}"
RW_IMPORT=/usr/bin/import
RW_COMPARE=/usr/bin/compare
RW_CONVERT=/usr/bin/convert
# Seconds to wait for any one expected state. A wait ends as soon as the state shows, so only a
# failing test waits this long; a busy machine may take seconds to start a program.
RW_TIMEOUT=${RW_TIMEOUT:-30}
# The windowed programs present an unchanged picture again only after this keep-alive (a setting
# for tests; the program's own is half a second, tested in the present policy's unit test). Longer
# than any test, so that whatever the window shows was presented for the frame that drew it.
export KELVO_KEEP_ALIVE_MS=3600000

rm -rf "$KELVO_ARTIFACTS"
mkdir -p "$KELVO_ARTIFACTS"
RW_LOG=$KELVO_ARTIFACTS/stdout.log
RW_ERR=$KELVO_ARTIFACTS/stderr.log
RW_STATUS=$KELVO_ARTIFACTS/status
RW_XVFB_PID=""
RW_PID=""
RW_WINDOW=""
RW_SCALE=1   # window pixels per framebuffer pixel, once a test has enlarged the window
RW_TITLE="kelvo Emulator"

rw_fail() {
    echo "FAIL: $*" >&2
    echo "--- program stdout:" >&2; cat "$RW_LOG" >&2 2>/dev/null || true
    echo "--- program stderr:" >&2; cat "$RW_ERR" >&2 2>/dev/null || true
    echo "(artifacts in $KELVO_ARTIFACTS)" >&2
    exit 1
}

rw_cleanup() {
    [ -n "$RW_PID" ] && kill "$RW_PID" 2>/dev/null || true
    [ -n "$RW_XVFB_PID" ] && kill "$RW_XVFB_PID" 2>/dev/null || true
    return 0
}
trap rw_cleanup EXIT

for tool in $RW_IMPORT $RW_COMPARE $RW_CONVERT /usr/bin/xdotool /usr/bin/xwininfo; do
    [ -x "$tool" ] || rw_fail "$tool is missing (scripts/install_deps.sh installs it)"
done

rw_start_xvfb() {
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "SKIPPED: Xvfb is not installed (scripts/install_deps.sh installs it)"
        exit 77
    fi
    # Xvfb picks a free display number itself and writes it to the given descriptor.
    fifo=$KELVO_ARTIFACTS/display.fifo
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" \
        >"$KELVO_ARTIFACTS/xvfb.log" 2>&1 &
    RW_XVFB_PID=$!
    read -r number <"$fifo" || rw_fail "Xvfb did not start (see xvfb.log)"
    rm -f "$fifo"
    export DISPLAY=":$number"
}

rw_start_program() {
    : >"$RW_LOG"
    rm -f "$RW_STATUS" "$KELVO_ARTIFACTS/pid"
    # The log goes through a pipe, so lines only show up while the program runs if it flushes
    # each one.
    # (set -e would end the subshell at a failing wait, before the status is written.)
    ( "$@" 2>"$RW_ERR" & echo $! >"$KELVO_ARTIFACTS/pid"; status=0; wait $! || status=$?
      echo $status >"$RW_STATUS" ) | cat >"$RW_LOG" &
    rw_until test -s "$KELVO_ARTIFACTS/pid" || rw_fail "the program was not started"
    RW_PID=$(cat "$KELVO_ARTIFACTS/pid")
}

rw_start_emulator() {
    rw_start_program "$KELVO_EMULATOR"
}

# rw_until COMMAND ARG...: runs the command until it succeeds, for up to $RW_TIMEOUT seconds.
rw_until() {
    end=$(( $(date +%s) + RW_TIMEOUT ))
    while ! "$@"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.05
    done
}

rw_window_found() {
    RW_WINDOW=$(xdotool search --name "^$RW_TITLE\$" 2>/dev/null | head -n 1)
    [ -n "$RW_WINDOW" ]
}

rw_find_window() {
    rw_until rw_window_found || rw_fail "no window titled \"$RW_TITLE\""
    # Screenshots only hold what lies on the screen: keep room for a resized window.
    xdotool windowmove --sync "$RW_WINDOW" 0 0 2>/dev/null || true
    xdotool windowfocus --sync "$RW_WINDOW" 2>/dev/null || true
}

rw_window_size() {
    xwininfo -id "$RW_WINDOW" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'
}

rw_wait_log() {
    rw_until grep -qxF -- "$1" "$RW_LOG" || rw_fail "no log line \"$1\""
}

rw_log_has_count() {
    [ "$(grep -cxF -- "$1" "$RW_LOG")" -ge "$2" ]
}

# rw_wait_log_count TEXT N: waits until TEXT has been logged N times.
rw_wait_log_count() {
    rw_until rw_log_has_count "$1" "$2" || rw_fail "\"$1\" logged fewer than $2 times"
}

rw_row() {
    row=$(grep '^Registered game: ' "$RW_LOG" | grep -nF -- "Registered game: $1 - " | head -n 1 | cut -d: -f1)
    [ -n "$row" ] || rw_fail "game \"$1\" is not registered"
    echo $((row - 1))
}

# A frame delivers only the last of its input events, so an input is sent only once the window
# shows the effect of the one before: two in one frame would lose the first, however busy the
# machine. rw_input SCREENSHOT_NAME XDOTOOL_ARG... sends one and waits for the window to change.
rw_input() {
    rw_input_name=$1
    shift
    rw_before=$KELVO_ARTIFACTS/input.before.png
    rw_until $RW_IMPORT -window "$RW_WINDOW" "$rw_before" 2>/dev/null ||
        rw_fail "no screenshot before $rw_input_name"
    $RW_CONVERT "$rw_before" -colorspace Gray -depth 8 "$rw_before.pgm"
    xdotool "$@"
    rw_until rw_screen_differs "$rw_before.pgm" "$KELVO_ARTIFACTS/input.after.png" ||
        rw_fail "the window shows no effect of $rw_input_name"
}

rw_screen_differs() {
    ! rw_screen_matches "$@" && [ "$RW_DIFFERENT" != "(no screenshot)" ]
}

# rw_click X Y [BUTTON]: a press of mouse button BUTTON (default 1, the left one) at (X, Y).
rw_click() {
    rw_input "click $*" mousemove --window "$RW_WINDOW" "$1" "$2" click "${3:-1}"
}

rw_key() {
    rw_input "key $1" key --clearmodifiers "$1"
}

# Inputs whose effect does not show: the next input shown waits for them too, but may share their
# frame, which then loses them (a test of ignored input passes either way).
rw_click_unseen() {
    xdotool mousemove --window "$RW_WINDOW" "$1" "$2" click "${3:-1}"
}

rw_key_unseen() {
    xdotool key --clearmodifiers "$1"
}

# The centre of the touch band of the Nth row on the screen (rows are 40 pixels apart, the first
# band starts at y = 55).
rw_row_y() {
    echo $((75 + 40 * $1))
}

# The name of menu entry N.
rw_row_name() {
    grep '^Registered game: ' "$RW_LOG" | sed -n "$(($1 + 1))p" | sed 's/^Registered game: \(.*\) - .*$/\1/'
}

# rw_start_game NAME [keys]: starts a game from the menu as a user would. An entry of the first
# page (the menu shows five) is clicked; a later one is first highlighted with KEY0, which
# scrolls it into the bottom row, and then clicked there. With `keys`: KEY0 down to it and KEY1.
# Sets RW_START_FRAMES to the same input in frame_dump's syntax.
rw_start_game() {
    before=$(grep -cxF -- "Selected game: $1" "$RW_LOG" || true)
    row=$(rw_row "$1")
    RW_START_FRAMES=""
    if [ "$row" -ge 5 ] || [ "${2:-}" = keys ]; then
        for _ in $(seq "$row"); do
            rw_key space
            RW_START_FRAMES="$RW_START_FRAMES space"
        done
    fi
    if [ "${2:-}" = keys ]; then
        rw_key Return
        RW_START_FRAMES="$RW_START_FRAMES enter"
    else
        shown=$row
        [ "$shown" -lt 5 ] || shown=4
        y=$(rw_row_y "$shown")
        rw_click $((100 * RW_SCALE)) $((y * RW_SCALE))
        RW_START_FRAMES="$RW_START_FRAMES click:100:$y"
    fi
    rw_wait_log_count "Selected game: $1" $((before + 1))
}

# rw_expect_screen NAME FRAME...: waits until a screenshot of the window equals, pixel for pixel,
# the framebuffer the core draws for FRAME... (frame_dump's syntax), enlarged RW_SCALE times.
rw_expect_screen() {
    name=$1
    shift
    want=$KELVO_ARTIFACTS/$name.want.pgm
    got=$KELVO_ARTIFACTS/$name.got.png
    "$KELVO_FRAME_DUMP" "$want" "$@" || rw_fail "frame_dump failed for $name"
    if [ "$RW_SCALE" != 1 ]; then
        $RW_CONVERT "$want" -sample "$((RW_SCALE * 100))%" "$want.scaled.pgm"
        want=$want.scaled.pgm
    fi
    if ! rw_until rw_screen_matches "$want" "$got"; then
        $RW_COMPARE "$want" "$got" "$KELVO_ARTIFACTS/$name.diff.png" 2>/dev/null || true
        rw_fail "screen \"$name\" differs from the core's framebuffer in $RW_DIFFERENT pixels"
    fi
}

# An input's effect is presented in the frame that handled it, not held back to the keep-alive:
# with the keep-alive longer than the test (KELVO_KEEP_ALIVE_MS above), a picture that shows up
# at all was presented for its own frame, so the wait may be as long as any other.
rw_expect_screen_at_once() {
    [ "$KELVO_KEEP_ALIVE_MS" -ge $((RW_TIMEOUT * 2000)) ] || rw_fail "the keep-alive is too short"
    rw_expect_screen "$@"
}

rw_expect_picture() {
    rw_until rw_shows_picture "$@" ||
        rw_fail "screen \"$1\" differs from $2 (from row ${3:-0} down) in $RW_DIFFERENT pixels"
}

rw_shows_picture() {
    got=$KELVO_ARTIFACTS/$1.got.png
    rows="400x$((300 - ${3:-0}))+0+${3:-0}"
    $RW_IMPORT -window "$RW_WINDOW" "$got" 2>/dev/null || { RW_DIFFERENT="(no screenshot)"; return 1; }
    $RW_CONVERT "$got" -colorspace Gray -depth 8 -crop "$rows" +repage "$got.pgm"
    $RW_CONVERT "$2" -colorspace Gray -depth 8 -crop "$rows" +repage "$got.want.pgm"
    RW_DIFFERENT=$($RW_COMPARE -metric AE "$got.want.pgm" "$got.pgm" null: 2>&1) || true
    [ "$RW_DIFFERENT" = 0 ]
}

rw_screen_matches() {
    $RW_IMPORT -window "$RW_WINDOW" "$2" 2>/dev/null || { RW_DIFFERENT="(no screenshot)"; return 1; }
    # In grey, so that the PGM and the RGB screenshot compare channel for channel.
    $RW_CONVERT "$2" -colorspace Gray -depth 8 "$2.pgm"
    RW_DIFFERENT=$($RW_COMPARE -metric AE "$1" "$2.pgm" null: 2>&1) || true
    [ "$RW_DIFFERENT" = 0 ]
}

rw_close_window() {
    "$KELVO_SEND_CLOSE" "$RW_WINDOW" || rw_fail "could not send the close request"
}

rw_wait_exit() {
    rw_until test -s "$RW_STATUS" || rw_fail "the program did not end"
    status=$(cat "$RW_STATUS")
    [ "$status" = "$1" ] || rw_fail "exit status $status, wanted $1"
    RW_PID=""
    # The program's own screens only draw characters their fonts hold.
    ! grep -q '^\[draw_char_vcol\]' "$RW_ERR" || rw_fail "glyph errors on standard error"
}
