#!/bin/sh
# The package's files, extracted with dpkg-deb -x (never installed on this machine): the
# programs stripped, and running from there as the build tree's do.
. "$(dirname "$0")/lib.sh"
pk_skip_without dpkg-deb
pk_skip_without file

root=$PK_TMP/root
dpkg-deb -x "$PK_DEB" "$root"
for program in kelvo_emulator kelvo_run; do
    file "$root/usr/bin/$program" | grep -q ', stripped' || pk_fail "$program is not stripped"
done
"$root/usr/bin/kelvo_run" --version | grep -q "^kelvo_run $KELVO_VERSION " ||
    pk_fail "--version: $("$root/usr/bin/kelvo_run" --version)"
! grep -rqF "$KELVO_BUILD" "$root" || pk_fail "a packaged file names the build folder"
pk_same_run "$root/usr/bin/kelvo_run" "$root/usr"
