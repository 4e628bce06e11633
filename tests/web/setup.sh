#!/bin/sh
# Prepares the browser tests in WORK_DIR: puppeteer-core from the lock file (tests/web/npm_ci.sh)
# and the pages the tests open, each built by scripts/build_web.sh.
#   tests/web/setup.sh WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
sh "$here/npm_ci.sh" "$work/node"
export KELVO_WEB_BUILD="$work/emscripten"
"$root/scripts/build_web.sh" "$work/pages/shipped"
"$root/scripts/build_web.sh" "$work/pages/sketch" "$root/games/lua_examples/sketch.lua"
"$root/scripts/build_web.sh" "$work/pages/snake" "$root/games/lua_examples/snake.lua"
"$root/scripts/build_web.sh" "$work/pages/endless" "$here/fixtures/endless.lua"
