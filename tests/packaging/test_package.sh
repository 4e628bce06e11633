#!/bin/sh
# cpack -G DEB builds kelvo-emulator_VERSION_ARCH.deb (kept for the tests after it), with no
# help from git (a tree with uncommitted changes makes the same package): exactly the
# installed files under /usr, nothing of the build tree, and the control fields.
. "$(dirname "$0")/lib.sh"
pk_skip_without dpkg-deb
pk_skip_without dpkg-shlibdeps

rm -rf "$PK_DEB_DIR"
(cd "$KELVO_BUILD" && GIT_DIR=$PK_TMP/not-a-repository GIT_CEILING_DIRECTORIES=/ \
    cpack -G DEB -B "$PK_DEB_DIR") >"$PK_TMP/log.txt" 2>&1 || pk_fail "cpack: $(cat "$PK_TMP/log.txt")"
[ -f "$PK_DEB" ] || pk_fail "no $PK_DEB: $(ls "$PK_DEB_DIR")"

dpkg-deb -c "$PK_DEB" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\.||' | sort >"$PK_TMP/files.txt"
pk_expected_files /usr >"$PK_TMP/wanted.txt"
diff "$PK_TMP/wanted.txt" "$PK_TMP/files.txt" >&2 || pk_fail "package files (- missing, + unexpected)"
dpkg-deb -c "$PK_DEB" | awk '{print $2}' | grep -vqx root/root && pk_fail "files not owned by root"

field() { dpkg-deb -f "$PK_DEB" "$1"; }
[ "$(field Package)" = kelvo-emulator ] || pk_fail "Package: $(field Package)"
[ "$(field Version)" = "$KELVO_VERSION" ] || pk_fail "Version: $(field Version)"
[ "$(field Section)" = otherosfs ] || pk_fail "Section: $(field Section)"
[ "$(field Maintainer)" = 'kelvo emulator maintainers <maintainers@kelvo-emulator.example.org>' ] || pk_fail "Maintainer: $(field Maintainer)"
for library in libsfml-graphics libsfml-window libpng16 libgif libc6; do
    field Depends | grep -q "$library" || pk_fail "Depends lacks $library: $(field Depends)"
done
! field Depends | grep -q liblua || pk_fail "Lua is linked in, yet Depends names it"
[ "$(field Description | wc -l)" -ge 3 ] || pk_fail "no extended description"
