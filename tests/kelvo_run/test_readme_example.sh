#!/bin/sh
# The README's "Testing a script game" example, pasted as a reader would paste it: the input
# file is the one in docs/, the statuses and the failure line are the ones the README shows.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
readme="$KELVO_SOURCE/README.md"

# The heredoc in the README is docs/sketch_house.txt, indented as a code block.
sed -n "/^    cat > try\/house.txt <<'END'$/,/^    END$/p" "$readme" | sed '1d;$d' |
  sed 's/^    //' >"$work/readme_input.txt"
cmp -s "$work/readme_input.txt" "$KELVO_SOURCE/docs/sketch_house.txt" ||
  fail "the README's input differs from docs/sketch_house.txt"

cd "$work"
mkdir build try
ln -s "$KELVO_SOURCE/games" games
ln -s "$KELVO_RUN" build/kelvo_run
cp readme_input.txt try/house.txt

build/kelvo_run games/lua_examples/sketch.lua --input try/house.txt --gif try/house.gif --scale 2 \
  >/dev/null 2>err.txt || fail "the first run: $(cat err.txt)"
[ -s try/house.gif ] && [ -s try/house.png ] || fail "no GIF or shot"
size=$(wc -c <try/house.gif)
[ "$size" -lt 1000000 ] || fail "the GIF has $size bytes"

sed -i 's/shot house.png/expect house.png/' try/house.txt
build/kelvo_run games/lua_examples/sketch.lua --input try/house.txt --quiet 2>err.txt ||
  fail "the expectation: $(cat err.txt)"

status=0
build/kelvo_run games/lua_examples/sketch.lua --input try/house.txt --quiet --seed 2 2>err.txt || status=$?
[ "$status" = 1 ] || fail "another seed: status $status"
shown=$(grep '^    try/house.txt:33: ' "$readme" | sed 's/^    //')
[ "$(head -n 1 err.txt)" = "$shown" ] || fail "the README shows '$shown', the run said '$(head -n 1 err.txt)'"
[ -s try/house.diff.png ] || fail "no diff picture"
echo "ok"
