#!/bin/sh
# The package's manual pages render at 80 columns without a warning, and kelvo_run's, made
# from its --help, holds every option the --help names.
. "$(dirname "$0")/lib.sh"
pk_skip_without dpkg-deb
pk_skip_without man

root=$PK_TMP/root
dpkg-deb -x "$PK_DEB" "$root"
for page in kelvo_emulator kelvo_run; do
    MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >"$PK_TMP/$page.txt" \
        2>"$PK_TMP/err.txt" || pk_fail "man -l $page.1.gz"
    ! grep -qi warning "$PK_TMP/$page.txt" "$PK_TMP/err.txt" || pk_fail "$page.1: $(cat "$PK_TMP/err.txt")"
    grep -q "^NAME" "$PK_TMP/$page.txt" || pk_fail "$page.1 has no NAME"
done
grep -q "EXIT STATUS" "$PK_TMP/kelvo_emulator.txt" || pk_fail "kelvo_emulator.1 has no EXIT STATUS"
"$KELVO_RUN" --help >"$PK_TMP/help.txt"
for option in $(grep -o '^    -[-a-zA-Z, ]*' "$PK_TMP/help.txt" | grep -o -- '--\?[a-zA-Z][-a-zA-Z]*'); do
    grep -q -- "$option" "$PK_TMP/kelvo_run.txt" || pk_fail "kelvo_run.1 lacks $option"
done
for heading in $(grep -o '^[A-Z][A-Z ]*[A-Z]$' "$PK_TMP/help.txt" | tr ' ' '_'); do
    grep -qx "$(echo "$heading" | tr '_' ' ')" "$PK_TMP/kelvo_run.txt" || pk_fail "kelvo_run.1 lacks $heading"
done
