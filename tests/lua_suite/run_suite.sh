#!/bin/sh
# Runs every file of Lua's 5.4.4 test suite that its all.lua runs, each on its own with the
# given interpreter (which gets tests/lua_suite/run_file.lua and the file), so that one failure
# hides no other; prints each failing file's output and fails if any file fails.
#   run_suite.sh INTERPRETER [ARGUMENTS...]
# The suite is found at LUA_TESTS_DIR, else at ../shared/lua-5.4.4-tests from the project
# folder (KELVO_SOURCE); without it the run is skipped (status 77).
set -u
here=$(cd "$(dirname "$0")" && pwd)
suite=${LUA_TESTS_DIR:-${KELVO_SOURCE:-$here/../..}/../shared/lua-5.4.4-tests}
if [ ! -f "$suite/all.lua" ]; then
    echo "skipped: Lua's 5.4.4 test suite is not at $suite (set LUA_TESTS_DIR to its folder)"
    exit 77
fi
cd "$suite" || exit 1
# all.lua's order; big.lua is left out under _soft, as there.
files="main gc db calls strings literals tpack attrib gengc locals constructs code cstack nextvar
pm utf8 api events vararg closure coroutine goto errors math sort bitwise verybig files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=""
count=0
for name in $files; do
    count=$((count + 1))
    if ! "$@" "$here/run_file.lua" "$name.lua" >"$log" 2>&1; then
        failed="$failed $name.lua"
        echo "==== $name.lua failed; the last lines of its output:"
        tail -n 15 "$log"
    fi
done
if [ -n "$failed" ]; then
    echo "FAILED:$failed"
    exit 1
fi
echo "all $count files passed"
