#!/bin/sh
# Prepares the browser tests in WORK_DIR: puppeteer-core from the lock file (tests/web/npm_ci.sh)
# and the pages the tests open, each built by scripts/build_web.sh. The page "menu" holds the
# shipped scripts in the order discovery finds them in the folder menu.run/games/lua_examples,
# where kelvo_run plays the same menu.
#   tests/web/setup.sh WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
sh "$here/npm_ci.sh" "$work/node"
export KELVO_WEB_BUILD="$work/emscripten"
"$root/scripts/build_web.sh" "$work/pages/shipped"
# The playground's tests serve it from a folder whose name needs quoting in an address.
rm -rf "$work/pages/play ground"
cp -R "$work/pages/shipped" "$work/pages/play ground"
# From a folder and under a name that need quoting; the menu shows the script's own name.
odd="$work/odd source/it's sketch.lua"
mkdir -p "$(dirname "$odd")"
cp "$root/games/lua_examples/sketch.lua" "$odd"
"$root/scripts/build_web.sh" "$work/pages/sketch" "$odd"
"$root/scripts/build_web.sh" "$work/pages/snake" "$root/games/lua_examples/snake.lua"
"$root/scripts/build_web.sh" "$work/pages/endless" "$here/fixtures/endless.lua"
"$root/scripts/build_web.sh" "$work/pages/grow" "$here/fixtures/grow.lua"
menu=$work/pages/menu.run/games/lua_examples
rm -rf "$work/pages/menu.run"
mkdir -p "$menu"
cp "$root"/games/lua_examples/*.lua "$menu/"
# ls -f lists in the directory's own order, as discovery reads it; the names hold no spaces.
set --
for name in $(ls -f "$menu" | grep '\.lua$'); do set -- "$@" "$menu/$name"; done
"$root/scripts/build_web.sh" "$work/pages/menu" "$@"
