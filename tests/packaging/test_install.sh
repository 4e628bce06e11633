#!/bin/sh
# cmake --install into a temporary DESTDIR with another prefix: every file in its GNU folder
# and nothing else, the desktop entry and the emulator's manual page naming that prefix, and
# the installed kelvo_run, started from elsewhere, drawing and listing as the build tree's
# does. The install is kept for the desktop-entry test.
. "$(dirname "$0")/lib.sh"

rm -rf "$PK_INSTALL"
DESTDIR=$PK_INSTALL cmake --install "$KELVO_BUILD" --prefix "$PK_PREFIX" >"$PK_TMP/log.txt" 2>&1 ||
    pk_fail "cmake --install: $(cat "$PK_TMP/log.txt")"

(cd "$PK_INSTALL" && find . ! -type d | sed 's|^\.||' | sort) >"$PK_TMP/files.txt"
pk_expected_files "$PK_PREFIX" >"$PK_TMP/wanted.txt"
diff "$PK_TMP/wanted.txt" "$PK_TMP/files.txt" >&2 || pk_fail "installed files (- missing, + unexpected)"

root=$PK_INSTALL$PK_PREFIX
entry=$root/share/applications/kelvo-emulator.desktop
# The prefix holds a space: Exec quotes the program, so that a launcher reads one program.
[ "$(grep ^Exec= "$entry")" = "Exec=\"$PK_PREFIX/bin/kelvo_emulator\"" ] ||
    pk_fail "$(grep ^Exec= "$entry")"
[ "$(grep ^Path= "$entry")" = "Path=$PK_PREFIX/share/kelvo-emulator" ] || pk_fail "$(grep ^Path= "$entry")"
gzip -dc "$root/share/man/man1/kelvo_emulator.1.gz" | grep -qF "$PK_PREFIX/share/kelvo-emulator" ||
    pk_fail "kelvo_emulator.1 does not name the installed folder"
if command -v man >/dev/null 2>&1; then
    # Rendered, each folder is still one path.
    page=$(MANWIDTH=1000 man -l "$root/share/man/man1/kelvo_emulator.1.gz" 2>/dev/null | tr -s ' ')
    for said in "starts the emulator in $PK_PREFIX/share/kelvo-emulator," \
                "the README in $PK_PREFIX/share/doc/kelvo-emulator."; do
        case $page in *"$said"*) ;; *) pk_fail "kelvo_emulator.1 does not say: $said" ;; esac
    done
fi
# What names folders names the installed ones, never the build tree's.
! gzip -dc "$root/share/man/man1/kelvo_emulator.1.gz" | cat - "$entry" | grep -qF "$KELVO_BUILD" ||
    pk_fail "the desktop entry or the manual page names the build folder"

pk_same_run "$root/bin/kelvo_run" "$root"
