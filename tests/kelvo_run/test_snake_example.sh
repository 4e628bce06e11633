#!/bin/sh
# The README's worked example on the shipped Snake: a shot and a GIF, the shot turned into an
# expectation that passes, the same expectation failing under another seed, and the exit
# statuses and summary line along the way.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

cat > snake.txt <<'END'
30   key1             # turn right after half a second
+60  key0             # and left again a second later
+30  shot snake.png
END
game="$KELVO_SOURCE/games/lua_examples/snake.lua"

"$KELVO_RUN" "$game" --input snake.txt --gif snake.gif --scale 2 >log.txt 2>err.txt ||
  fail "the first run: status $?"
[ "$(head -c 4 snake.png | tail -c 3)" = PNG ] || fail "snake.png is no PNG"
[ "$(head -c 6 snake.gif)" = GIF89a ] || fail "snake.gif is no GIF"
grep -q "LuaGame: Successfully loaded" log.txt || fail "the game's log is missing"
tail -n 1 err.txt | grep -Eq '^kelvo_run: 121 frames, 0 script errors, 0 expectations passed, 0 failed, seed 1, [0-9]+ frames/s$' ||
  fail "summary: $(tail -n 1 err.txt)"

sed -i 's/shot snake.png/expect snake.png/' snake.txt
"$KELVO_RUN" "$game" --input snake.txt --scale 2 --quiet >log.txt 2>err.txt || fail "the expectation failed: $(cat err.txt)"
[ ! -s log.txt ] || fail "--quiet still logged: $(cat log.txt)"
tail -n 1 err.txt | grep -q ', 1 expectation passed, 0 failed, seed 1, ' || fail "summary: $(tail -n 1 err.txt)"

# Another seed puts the food elsewhere.
status=0
"$KELVO_RUN" "$game" --input snake.txt --scale 2 --seed 2 --quiet 2>err.txt || status=$?
[ "$status" = 1 ] || fail "another seed: status $status"
grep -Eq "^snake.txt:3: frame 120 differs from snake.png in [0-9]+ pixels \(first at [0-9]+,[0-9]+\)$" err.txt ||
  fail "no difference reported: $(cat err.txt)"
[ -s snake.diff.png ] || fail "no snake.diff.png"
tail -n 1 err.txt | grep -q ', 0 expectations passed, 1 failed, seed 2, ' || fail "summary: $(tail -n 1 err.txt)"

status=0
"$KELVO_RUN" --scale 0 2>err.txt || status=$?
[ "$status" = 2 ] || fail "--scale 0: status $status"
grep -q "^kelvo_run: --scale: " err.txt || fail "--scale 0: $(cat err.txt)"
echo "ok"
