#!/bin/sh
# Without an X display the program reports the failure on one line and ends with status 1
# (SFML on its own would abort and dump core).
. "$(dirname "$0")/lib.sh"

status=0
env -u DISPLAY "$KELVO_EMULATOR" >"$RW_LOG" 2>"$RW_ERR" || status=$?
[ "$status" = 1 ] || rw_fail "exit status $status, wanted 1"
printf 'Failed to initialize SFML display\n' >"$KELVO_ARTIFACTS/want_stderr"
cmp -s "$RW_ERR" "$KELVO_ARTIFACTS/want_stderr" || rw_fail "unexpected standard error"
[ ! -s "$RW_LOG" ] || rw_fail "unexpected standard output"
