#!/bin/sh
# Bad prefixes: one that cannot be written fails with CMake's message and holds nothing
# afterwards, and so does one where a single destination folder cannot be written (every
# folder is tried before anything is copied). A finished install is removed whole by the
# README's removal step, the install manifest.
. "$(dirname "$0")/lib.sh"

# As root every folder is writable: the refused installs then run as the user nobody.
as_user=""
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null 2>&1 || { echo "SKIPPED: root without setpriv"; exit 77; }
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
refused=$KELVO_WORK/refused
[ ! -d "$refused" ] || chmod -R u+w "$refused"
rm -rf "$refused"
mkdir -p "$refused/locked" "$refused/owned/share/man/man1"
chmod 755 "$refused" "$refused/locked"
[ -n "$as_user" ] && chown -R nobody:nogroup "$refused/owned" && chown root "$refused/owned/share/man/man1"
chmod 555 "$refused/owned/share/man/man1"
[ -n "$as_user" ] || chmod 555 "$refused/locked"
# A build tree below a folder only root may enter (mktemp -d makes such folders) is out of
# nobody's reach: the install would fail for that, not for the prefix.
if [ -n "$as_user" ] && ! $as_user sh -c 'test -r "$1" && test -w "$2"' - \
        "$KELVO_BUILD/cmake_install.cmake" "$refused/owned"; then
    echo "SKIPPED: the user nobody cannot reach the build tree $KELVO_BUILD"
    rm -rf "$refused"
    exit 77
fi

for prefix in "$refused/locked" "$refused/owned"; do
    status=0
    HOME=$refused $as_user cmake --install "$KELVO_BUILD" --prefix "$prefix" >"$PK_TMP/out.txt" 2>&1 ||
        status=$?
    [ "$status" != 0 ] || pk_fail "installing into $prefix succeeded"
    grep -q "^CMake Error" "$PK_TMP/out.txt" || pk_fail "no CMake error: $(cat "$PK_TMP/out.txt")"
    grep -qF "$prefix/" "$PK_TMP/out.txt" || pk_fail "the message names no folder: $(cat "$PK_TMP/out.txt")"
    left=$(find "$prefix" ! -type d)
    [ -z "$left" ] || pk_fail "left behind in $prefix: $left"
done
chmod -R u+w "$refused"
rm -rf "$refused"

# The removal step for cmake --install: every file it installed is in the manifest.
DESTDIR=$PK_TMP/root cmake --install "$KELVO_BUILD" --prefix /usr >"$PK_TMP/out.txt" 2>&1 ||
    pk_fail "cmake --install: $(cat "$PK_TMP/out.txt")"
# (The manifest holds the paths without the DESTDIR.)
sed "s|^|$PK_TMP/root|" "$KELVO_BUILD/install_manifest.txt" | xargs -d '\n' rm -f --
left=$(find "$PK_TMP/root" ! -type d)
[ -z "$left" ] || pk_fail "the manifest misses: $left"
