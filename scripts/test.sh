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

# The sanitized tree is built while build/'s tests run, at a lower priority: it takes the time
# the tests leave idle (waiting for a browser, a window, a link), not theirs. Its log is shown
# once they are done; when they failed, nothing more runs.
mkdir -p "$root/build-sanitize"
sanitize_log=$root/build-sanitize/build.log
nice -n 10 sh -c '
  cmake -S "$1" -B "$1/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON \
    -DKELVO_BUILD_PROGRAM=OFF -DKELVO_BUILD_BENCH=OFF &&
  cmake --build "$1/build-sanitize" -j "$2"' sh "$root" "$jobs" >"$sanitize_log" 2>&1 &
sanitize_build=$!

tests=0
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || tests=$?
build=0
wait $sanitize_build || build=$?
cat "$sanitize_log"
[ "$tests" = 0 ] || exit "$tests"
[ "$build" = 0 ] || { echo "test.sh: building build-sanitize/ failed" >&2; exit "$build"; }
(cd "$root/build-sanitize" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs")
