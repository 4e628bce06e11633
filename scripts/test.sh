#!/bin/sh
# Installs what is missing, builds everything and runs every test through ctest: the unit tests
# and the real-window tests (under Xvfb) in build/ and, alongside them, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install_deps.sh"

# Line tables (-g1) are all a failing test's backtrace needs; full debug information nearly
# doubles the compile time of the template-heavy units (CLI11, JSON, gtest).
lines_only="-g1"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 $lines_only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $lines_only -DNDEBUG"
cmake --build "$root/build" -j "$jobs"

sanitized() {
  cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON \
    -DKELVO_BUILD_PROGRAM=OFF -DKELVO_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS_DEBUG=$lines_only" "-DCMAKE_CXX_FLAGS_DEBUG=$lines_only" &&
  cmake --build "$root/build-sanitize" -j "$jobs" &&
  (cd "$root/build-sanitize" && \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs")
}

# build-sanitize/ is built and tested while build/'s tests run: those spend much of their time
# waiting on a browser, a window or another program, which the compiler fills. Its output goes
# to a log, shown once build/'s tests are done. No test depends on how busy the machine is.
mkdir -p "$root/build-sanitize"
sanitized_log=$root/build-sanitize/test.log
sanitized >"$sanitized_log" 2>&1 &
sanitized_pid=$!
trap 'kill "$sanitized_pid" 2>/dev/null || true' INT TERM

# Twice as many entries as cores: the window, browser and debugger entries spend much of their
# time waiting on another process.
plain=passed
(cd "$root/build" && ctest --output-on-failure -j "$((jobs * 2))") || plain=FAILED
sanitize=passed
wait "$sanitized_pid" || sanitize=FAILED
trap - INT TERM

echo "--- build-sanitize/ ($sanitized_log)"
cat "$sanitized_log"
echo "test.sh: build/ $plain, build-sanitize/ $sanitize"
[ "$plain" = passed ] && [ "$sanitize" = passed ]
