#!/bin/sh
# scripts/fuzz.sh fuzzes every target for 10 s, on a copy of the corpora so that the checkout is
# left as it was: each target ran, and none found a fault. Findings are kept in
# fuzz_sh_artifacts/TARGET-artifacts/ of the working folder, each target's output in
# fuzz_sh_artifacts/TARGET.log.
set -eu
src=${KELVO_SOURCE:?KELVO_SOURCE names the project folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kept=$(pwd)/fuzz_sh_artifacts
rm -rf "$kept"
cp -r "$src/fuzz/corpus" "$work/corpus"
status=0
KELVO_FUZZ_CORPUS=$work/corpus KELVO_FUZZ_ARTIFACTS=$kept KELVO_FUZZ_LOG=$kept \
  sh "$src/scripts/fuzz.sh" all 10 || status=$?
for target in script calls input_file png dap header share; do
  if ! grep -q '^Done [0-9]* runs' "$kept/$target.log"; then
    echo "fuzz_sh_test: $target did not run to its end:"
    tail -n 30 "$kept/$target.log"
    status=1
  elif ls "$kept/$target-artifacts/" | grep -q .; then
    echo "fuzz_sh_test: $target found a fault:"
    grep -E 'ERROR|SUMMARY|Test unit written' "$kept/$target.log" | head -n 10
  fi
done
exit $status
