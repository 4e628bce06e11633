#!/bin/sh
# Installs what is missing, builds everything and runs every test through ctest: the unit tests
# and the real-window tests (under Xvfb) in build/, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install_deps.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

# One tree after the other: a build in the background at a lower priority starves on a machine
# busy with other work, and at the same priority it slows build/'s tests as much as it gains.
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON \
  -DKELVO_BUILD_PROGRAM=OFF -DKELVO_BUILD_BENCH=OFF
cmake --build "$root/build-sanitize" -j "$jobs"
(cd "$root/build-sanitize" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs")
