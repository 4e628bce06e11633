#!/bin/sh
# kelvo_run --window with a script whose draw fails every frame: the window shows the error box
# over the top of the game, while --png, --gif and expect see the device's own frame.
. "$(dirname "$0")/lib.sh"
: "${KELVO_RUN:?}"
A=$KELVO_ARTIFACTS

printf 'function draw()\n  renderer.rect(100, 20, 200, 200, true, true)\n  error("drawn, then broken", 0)\nend\n' >"$A/broken.lua"
"$KELVO_RUN" --quiet --png "$A/want.png" "$A/broken.lua" 2>/dev/null && rw_fail "the headless run had no error"
printf '10 expect want.png\n' >"$A/input.txt"

rw_start_xvfb
RW_TITLE="kelvo Emulator - broken.lua"
rw_start_program "$KELVO_RUN" --window --input "$A/input.txt" --png "$A/window.png" \
    --gif "$A/window.gif" "$A/broken.lua"
rw_find_window
rw_expect_picture below_box "$A/want.png" 100
if rw_shows_picture whole "$A/want.png"; then rw_fail "no error box in the window"; fi
# Past the expectation's frame, however slowly the frames come: each frame logs the error.
past_frame_10() { [ "$(grep -c 'drawn, then broken' "$RW_ERR")" -ge 11 ]; }
rw_until past_frame_10 || rw_fail "frame 10 was not reached"
rw_close_window
rw_wait_exit 1
tail -n 1 "$RW_ERR" | grep -q ' script errors, 1 expectation passed, 0 failed, ' ||
    rw_fail "summary: $(tail -n 1 "$RW_ERR")"
cmp -s "$A/want.png" "$A/window.png" || rw_fail "--png holds more than the device's frame"
$RW_CONVERT "$A/window.gif" -coalesce "$A/gif_%d.png"
last=$(ls "$A"/gif_*.png | sed 's/.*gif_\([0-9]*\)\.png/\1/' | sort -n | tail -n 1)
[ "$($RW_COMPARE -metric AE "$A/want.png" "$A/gif_$last.png" null: 2>&1)" = 0 ] ||
    rw_fail "the GIF's last frame holds more than the device's frame"
