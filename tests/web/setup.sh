#!/bin/sh
# Prepares the browser tests in WORK_DIR: puppeteer-core from the lock file (npm ci, only when the
# lock file changed) and the pages the tests open, each built by scripts/build_web.sh.
#   tests/web/setup.sh WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
mkdir -p "$work/node"
if ! cmp -s "$here/package-lock.json" "$work/node/package-lock.json" ||
   [ ! -d "$work/node/node_modules/puppeteer-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/node/"
  # No browser is downloaded: puppeteer-core never fetches one, the tests use the system's.
  (cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error)
fi
export KELVO_WEB_BUILD="$work/emscripten"
"$root/scripts/build_web.sh" "$work/pages/shipped"
"$root/scripts/build_web.sh" "$work/pages/sketch" "$root/games/lua_examples/sketch.lua"
"$root/scripts/build_web.sh" "$work/pages/endless" "$here/fixtures/endless.lua"
