#!/bin/sh
# luacheck with the kelvo std over a fixture must report exactly the warnings its .expected
# file lists, as "LINE:COLUMN: (CODE) message", one a line.
#   tests/editors/luacheck_faults.sh LUACHECK CONFIG FIXTURE.lua
set -u
luacheck=$1 config=$2 fixture=$3
expected=${fixture%.lua}.expected
# luacheck's status is 1 when it warns; what it printed is what counts.
found=$("$luacheck" --config "$config" --formatter plain --codes --no-color "$fixture" | sed 's/^[^:]*://')
if [ "$found" != "$(cat "$expected")" ]; then
  echo "luacheck over $fixture found:"
  echo "$found"
  echo "but $expected lists:"
  cat "$expected"
  exit 1
fi
