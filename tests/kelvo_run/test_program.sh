#!/bin/sh
# The program's own pages and the menu it lists, the built-in games by name, and output that
# is never left half-written.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$KELVO_RUN" --help >"$work/help.txt" || fail "--help: status $?"
for part in SYNOPSIS OPTIONS "INPUT FILE" "EXIT STATUS" EXAMPLE; do
  grep -q "^$part" "$work/help.txt" || fail "--help has no $part"
done
"$KELVO_RUN" --version | grep -q '^kelvo_run [0-9]' || fail "--version"

# The menu as the emulator shows it from the project folder: the scripts, then the built-ins.
(cd "$KELVO_SOURCE" && "$KELVO_RUN" --list) >"$work/list.txt" 2>"$work/err.txt" || fail "--list"
[ ! -s "$work/err.txt" ] || fail "--list wrote to stderr"
grep -qx "Snake - Eat, grow, never bite yourself. KEY0 turns left, KEY1 right" "$work/list.txt" ||
  fail "--list: $(cat "$work/list.txt")"
tail -n 3 "$work/list.txt" | head -n 1 | grep -qx "Tic-Tac-Toe - Classic 2-player game" || fail "--list order"
[ "$(wc -l <"$work/list.txt")" -eq 7 ] || fail "--list: $(cat "$work/list.txt")"

for game in Tic-Tac-Toe tycora "Demo Game"; do
  "$KELVO_RUN" "$game" --frames 30 --quiet --png "$work/game.png" 2>"$work/err.txt" ||
    fail "$game: $(cat "$work/err.txt")"
done

# Ten seconds of the busiest-looking shipped game, twice as large, stay well under a megabyte.
printf '1 key1\n+100 touch 100 280\n+100 touch 300 280\n+100 key0\n+100 touch 50 250\n' >"$work/bricks.txt"
"$KELVO_RUN" "$KELVO_SOURCE/games/lua_examples/bricks.lua" --input "$work/bricks.txt" --frames 600 \
  --scale 2 --gif "$work/bricks.gif" --quiet 2>"$work/err.txt" || fail "bricks: $(cat "$work/err.txt")"
size=$(wc -c <"$work/bricks.gif")
[ "$size" -lt 250000 ] || fail "ten seconds of bricks take $size bytes"

# An unwritable folder, and a folder given as the picture: nothing is written.
mkdir "$work/out"
status=0
"$KELVO_RUN" Tycora --png "$work/out/" --quiet 2>"$work/err.txt" || status=$?
[ "$status" = 2 ] || fail "a folder as PNG: status $status"
grep -qx "kelvo_run: cannot write $work/out/: Is a directory" "$work/err.txt" || fail "$(cat "$work/err.txt")"
status=0
"$KELVO_RUN" Tycora --gif "$work/missing/run.gif" --quiet 2>"$work/err.txt" || status=$?
[ "$status" = 2 ] || fail "a missing folder: status $status"
[ -z "$(ls -A "$work/out")" ] || fail "files left behind: $(ls -A "$work/out")"

# A bad input file stops everything before the game runs.
printf '1 key0\n0 key1\n' >"$work/bad.txt"
status=0
"$KELVO_RUN" Tycora --input "$work/bad.txt" --gif "$work/bad.gif" >"$work/log.txt" 2>"$work/err.txt" || status=$?
[ "$status" = 2 ] || fail "a bad input line: status $status"
grep -qx "$work/bad.txt:2: frame 0 is below 1; the first frame is 1" "$work/err.txt" || fail "$(cat "$work/err.txt")"
[ ! -s "$work/log.txt" ] || fail "the game ran: $(cat "$work/log.txt")"
[ ! -e "$work/bad.gif" ] || fail "a GIF was written"
# Quiet keeps the log off standard output, but a script's errors still show on standard error.
printf 'function update(e) error("no touching") end\n' >"$work/touchy.lua"
status=0
printf '2 touch 5 5\n' | "$KELVO_RUN" "$work/touchy.lua" --input - --quiet >"$work/log.txt" 2>"$work/err.txt" ||
  status=$?
[ "$status" = 1 ] || fail "a script error: status $status"
[ ! -s "$work/log.txt" ] || fail "--quiet logged: $(cat "$work/log.txt")"
grep -qxF "LuaGame Error [update]: [string \"$work/touchy.lua\"]:1: no touching" "$work/err.txt" ||
  fail "$(cat "$work/err.txt")"
tail -n 1 "$work/err.txt" | grep -q "^kelvo_run: 3 frames, 1 script error, " || fail "$(cat "$work/err.txt")"
# Without --quiet the same: script errors are diagnostics, on standard error only.
printf '2 touch 5 5\n' | "$KELVO_RUN" "$work/touchy.lua" --input - >"$work/log.txt" 2>"$work/err.txt" || true
grep -q "^Registered game: touchy - " "$work/log.txt" || fail "no game log: $(cat "$work/log.txt")"
! grep -q "LuaGame Error" "$work/log.txt" || fail "the error is in the log: $(cat "$work/log.txt")"
grep -qxF "LuaGame Error [update]: [string \"$work/touchy.lua\"]:1: no touching" "$work/err.txt" ||
  fail "$(cat "$work/err.txt")"

# The input may come from standard input.
status=0
printf '1 key0\n2 jump\n' | "$KELVO_RUN" Tycora --input - >/dev/null 2>"$work/err.txt" || status=$?
[ "$status" = 2 ] || fail "a bad line on standard input: status $status"
grep -q "^<stdin>:2: unknown event 'jump'" "$work/err.txt" || fail "$(cat "$work/err.txt")"
printf '2 key1\n' | "$KELVO_RUN" Tycora --input - --quiet 2>"$work/err.txt" || fail "$(cat "$work/err.txt")"
grep -q "^kelvo_run: 3 frames, " "$work/err.txt" || fail "$(cat "$work/err.txt")"

# A run stopped by a polite kill (or Ctrl-C) leaves the shots it took and nothing half-made.
mkdir "$work/stopped"
printf '5 shot early.png\n' >"$work/stopped/in.txt"
"$KELVO_RUN" Tycora --quiet --input "$work/stopped/in.txt" --frames 100000000 \
  --gif "$work/stopped/run.gif" --png "$work/stopped/last.png" 2>"$work/err.txt" &
pid=$!
# However long the start takes: the entry's TIMEOUT bounds the wait.
while [ ! -e "$work/stopped/early.png" ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done
kill -TERM $pid
status=0
wait $pid || status=$?
[ "$status" = 143 ] || fail "stopped: status $status"
[ "$(ls -A "$work/stopped" | tr '\n' ' ')" = "early.png in.txt " ] ||
  fail "stopped: $(ls -A "$work/stopped")"
grep -qE "^kelvo_run: interrupted after [0-9]+ frames; --png and --gif are not written$" \
  "$work/err.txt" || fail "stopped: $(cat "$work/err.txt")"

# On a terminal a long run shows its progress on one line, which an error line first clears.
# KELVO_RUN_PROGRESS_MS=0 shows it every 1024 frames from the start, so ten thousand frames show
# it between the errors on any machine; the default (a first line after a second) runs once too.
if command -v script >/dev/null 2>&1; then
  printf 'local n = 0\nfunction draw() n = n + 1; if n %% 1000 == 0 then error("beat") end end\n' \
    >"$work/beat.lua"
  for interval in 0 ""; do
    script -qc "KELVO_RUN_PROGRESS_MS=$interval '$KELVO_RUN' '$work/beat.lua' --quiet --frames 10000 2>&1 >/dev/null" \
      /dev/null >"$work/tty.txt" </dev/null || fail "a run on a terminal"
    if [ "$interval" = 0 ]; then
      grep -aq "kelvo_run: frame 9216 of 10000" "$work/tty.txt" || fail "no progress line: $(cat -v "$work/tty.txt")"
    fi
    ! grep -aq "of 10000LuaGame" "$work/tty.txt" || fail "an error line ran into the progress line"
    [ "$(grep -ac "beat" "$work/tty.txt")" = 10 ] || fail "the errors on a terminal: $(cat -v "$work/tty.txt")"
    tail -n 1 "$work/tty.txt" | grep -aq "^kelvo_run: 10000 frames, 10 script errors, " ||
      fail "the summary on a terminal: $(tail -n 1 "$work/tty.txt")"
  done
fi
echo "ok"
