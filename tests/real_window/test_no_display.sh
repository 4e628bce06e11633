#!/bin/sh
# Without an X display (none named, or one that does not answer) the program reports the failure
# on one line and ends with status 1; SFML on its own would abort and dump core.
. "$(dirname "$0")/lib.sh"

printf 'Failed to initialize SFML display\n' >"$KELVO_ARTIFACTS/want_stderr"
for display in "" ":4093.0"; do
    status=0
    if [ -z "$display" ]; then
        env -u DISPLAY "$KELVO_EMULATOR" >"$RW_LOG" 2>"$RW_ERR" || status=$?
    else
        DISPLAY=$display "$KELVO_EMULATOR" >"$RW_LOG" 2>"$RW_ERR" || status=$?
    fi
    [ "$status" = 1 ] || rw_fail "DISPLAY \"$display\": exit status $status, wanted 1"
    cmp -s "$RW_ERR" "$KELVO_ARTIFACTS/want_stderr" || rw_fail "DISPLAY \"$display\": unexpected standard error"
    [ ! -s "$RW_LOG" ] || rw_fail "DISPLAY \"$display\": unexpected standard output"
done
