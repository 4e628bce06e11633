#!/bin/sh
# lintian has no error to report on the package (what else it says is shown).
. "$(dirname "$0")/lib.sh"
pk_skip_without lintian

status=0
lintian --tag-display-limit 0 "$PK_DEB" >"$PK_TMP/tags.txt" 2>&1 || status=$?
cat "$PK_TMP/tags.txt"
! grep -q '^E: ' "$PK_TMP/tags.txt" || pk_fail "lintian reports errors"
[ "$status" = 0 ] || pk_fail "lintian: status $status"
