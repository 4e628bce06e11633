#!/bin/sh
# An X server that answers the program's display check but refuses SFML's own connection: SFML
# would abort; the program still ends with its one failure line and status 1.
. "$(dirname "$0")/lib.sh"
: "${KELVO_REFUSE_X:?}"

rw_start_xvfb
printf 'Failed to initialize SFML display\n' >"$KELVO_ARTIFACTS/want_stderr"
status=0
LD_PRELOAD=$KELVO_REFUSE_X "$KELVO_EMULATOR" >"$RW_LOG" 2>"$RW_ERR" || status=$?
[ "$status" = 1 ] || rw_fail "exit status $status, wanted 1"
cmp -s "$RW_ERR" "$KELVO_ARTIFACTS/want_stderr" || rw_fail "unexpected standard error"
[ ! -s "$RW_LOG" ] || rw_fail "unexpected standard output"
