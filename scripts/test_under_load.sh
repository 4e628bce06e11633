#!/bin/sh
# The README's test command on a small, busy machine: in a fresh clone of the repository's
# committed HEAD, scripts/test.sh confined to two cores, once as it is and once with a CPU hog
# (stress-ng) busy on the same two cores for the whole run. Prints both results and times; the
# status is 0 only when both passed. Each run builds from nothing in its own clone.
#   scripts/test_under_load.sh [REPOSITORY]     (default: the repository holding this script)
# KELVO_LOAD_CORES chooses the two cores (default 0,1); KELVO_LOAD_LOGS, a folder, keeps the
# two runs' logs (plain.log, loaded.log) there.
set -eu
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cores=${KELVO_LOAD_CORES:-0,1}
commit=$(git -C "$repo" rev-parse HEAD)

# stress-ng is among the packages the project installs.
"$repo/scripts/install_deps.sh"
command -v stress-ng >/dev/null 2>&1 || { echo "test_under_load: stress-ng is missing" >&2; exit 2; }

# The clones lie elsewhere than the repository, so Lua's test suite beside it is named for them.
if [ -z "${LUA_TESTS_DIR:-}" ] && [ -d "$repo/../shared/lua-5.4.4-tests" ]; then
  LUA_TESTS_DIR=$(cd "$repo/../shared/lua-5.4.4-tests" && pwd)
  export LUA_TESTS_DIR
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo_load.XXXXXX")
hog=""
cleanup() {
  [ -z "$hog" ] || kill "$hog" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# run NAME: clones the commit into $work/NAME and runs its test command there on $cores; sets
# $result and $seconds, and keeps the log as $work/NAME.log.
run() {
  git clone -q "$repo" "$work/$1"
  git -C "$work/$1" checkout -q --detach "$commit"
  start=$(date +%s)
  if (cd "$work/$1" && taskset -c "$cores" ./scripts/test.sh) >"$work/$1.log" 2>&1; then
    result=passed
  else
    result=FAILED
    echo "--- $1: the end of its log" >&2
    tail -n 60 "$work/$1.log" >&2
  fi
  seconds=$(($(date +%s) - start))
  if [ -n "${KELVO_LOAD_LOGS:-}" ]; then
    mkdir -p "$KELVO_LOAD_LOGS"
    cp "$work/$1.log" "$KELVO_LOAD_LOGS/$1.log"
  fi
}

minutes() {
  printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}

echo "test_under_load: commit $commit on cores $cores"
run plain
plain_result=$result plain_seconds=$seconds
echo "test_under_load: plain: $plain_result in $(minutes "$plain_seconds")"

# Two hogs, one a core, for the whole of the second run.
stress-ng --cpu 2 --taskset "$cores" --quiet >/dev/null 2>&1 &
hog=$!
run loaded
kill "$hog" 2>/dev/null || true
wait "$hog" 2>/dev/null || true
hog=""
loaded_result=$result loaded_seconds=$seconds
echo "test_under_load: under load: $loaded_result in $(minutes "$loaded_seconds")"

echo "test_under_load: plain $plain_result $(minutes "$plain_seconds"), under load" \
  "$loaded_result $(minutes "$loaded_seconds")"
[ "$plain_result" = passed ] && [ "$loaded_result" = passed ]
