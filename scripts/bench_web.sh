#!/bin/sh
# Builds the web page from the shipped examples and reports its frame cost and start-up time in
# headless Chromium (bench/web_bench.js), and the playground's size, start-up time and Run time
# (bench/playground_bench.js), and the playground debugger's frame rate, steps and trips back
# (bench/playground_debug_bench.js). Work files go to build-web/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-web
"$root/scripts/build_web.sh" "$work/bench-page" >/dev/null
sh "$root/tests/web/npm_ci.sh" "$work/node"
NODE_PATH="$work/node/node_modules" node "$root/bench/web_bench.js" "$work/bench-page"
NODE_PATH="$work/node/node_modules" node "$root/bench/playground_bench.js" "$work/bench-page"
NODE_PATH="$work/node/node_modules" node "$root/bench/playground_debug_bench.js" "$work/bench-page"
