#!/bin/sh
# scripts/build_web.sh refuses bad arguments before building anything: status 2, one line
# "build_web: ..." naming what is wrong, and no output folder.
#   tests/web/build_usage.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/a b" "$tmp/c" "$tmp/d\$e"
printf 'function draw() end\n' >"$tmp/a b/x's.lua"
cp "$tmp/a b/x's.lua" "$tmp/c/x's.lua"
accented=$tmp/c/$(printf '\303\251').lua
cp "$tmp/a b/x's.lua" "$accented"
cp "$tmp/a b/x's.lua" "$tmp/d\$e/x.lua"
: >"$tmp/file"
failed=0

# Each case: the text the message must hold, then the arguments.
refuses() {
  want=$1
  shift
  rm -rf "$tmp/out"
  KELVO_WEB_BUILD="$tmp/build" "$root/scripts/build_web.sh" "$@" >"$tmp/stdout" 2>"$tmp/stderr"
  status=$?
  message=$(cat "$tmp/stderr")
  if [ "$status" -ne 2 ] || [ "$(wc -l <"$tmp/stderr")" -ne 1 ] ||
     ! grep -qF "build_web: $want" "$tmp/stderr" || [ -s "$tmp/stdout" ] ||
     [ -e "$tmp/out" ] || [ -e "$tmp/build" ]; then
    echo "FAIL: build_web.sh $*: status $status, said: $message"
    failed=1
  fi
}

refuses "$tmp/a b/missing.lua: no such readable file" "$tmp/out" "$tmp/a b/x's.lua" "$tmp/a b/missing.lua"
refuses "$tmp/a b: not a .lua file" "$tmp/out" "$tmp/a b"
refuses "$tmp/c/x's.lua: a second script named x's.lua" "$tmp/out" "$tmp/a b/x's.lua" "$tmp/c/x's.lua"
refuses "$tmp/a b/x's.lua: the output folder comes first" "$tmp/a b/x's.lua"
refuses "unknown option --out" --out "$tmp/out"
refuses "$tmp/file: not a folder" "$tmp/file" "$tmp/a b/x's.lua"
refuses "$tmp/d\$e/x.lua: none of ; @" "$tmp/out" "$tmp/d\$e/x.lua"
refuses "$accented: only printable ASCII" "$tmp/out" "$accented"

"$root/scripts/build_web.sh" --help | grep -q "^usage: scripts/build_web.sh \[OUT_DIR\] \[SCRIPT.lua ...\]$" ||
  { echo "FAIL: build_web.sh --help"; failed=1; }
exit $failed
