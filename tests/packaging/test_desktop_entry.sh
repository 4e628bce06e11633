#!/bin/sh
# The installed desktop entry's Exec, started in its Path (both under the test's DESTDIR),
# opens the emulator's window under Xvfb with the menu of every shipped game: the screenshot
# equals the menu the installed kelvo_run draws from that folder. The entry also passes
# desktop-file-validate.
. "$(dirname "$0")/lib.sh"
root=$PK_INSTALL$PK_PREFIX
entry=$root/share/applications/kelvo-emulator.desktop
value() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(value Exec)
path=$(value Path)
[ -n "$exec_line" ] && [ -n "$path" ] || pk_fail "the entry lacks Exec or Path"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || pk_fail "desktop-file-validate"
fi

# The program as a launcher reads Exec: the value's string escapes, then its quoting (as a
# shell's), then %% for %.
program=$(python3 - "$exec_line" <<'END'
import re, shlex, sys
value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m[1], m[1]),
               sys.argv[1])
print(shlex.split(value)[0].replace("%%", "%"))
END
)
export KELVO_EMULATOR="$PK_INSTALL$program"
. "$KELVO_SOURCE/tests/real_window/lib.sh"
trap 'rw_cleanup; rm -rf "$PK_TMP"' EXIT
rw_start_xvfb
cd "$PK_INSTALL$path"
rw_start_program "$KELVO_EMULATOR"
rw_find_window
for game in "$KELVO_SOURCE"/games/lua_examples/*.lua; do
    name=$(sed -n 's/^-- NAME: *//p' "$game" | head -n 1)
    rw_row "$name" >/dev/null
done
"$root/bin/kelvo_run" --frames 1 --quiet --png "$KELVO_ARTIFACTS/menu.png" 2>/dev/null ||
    rw_fail "the installed kelvo_run did not draw the menu"
rw_expect_picture menu "$KELVO_ARTIFACTS/menu.png"
rw_close_window
rw_wait_exit 0
