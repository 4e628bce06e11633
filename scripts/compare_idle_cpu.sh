#!/bin/sh
# Compares the CPU time of the emulator idling on its menu with that of a program that only
# uploads and presents a 400 x 300 texture every 16 ms (bench/minimal_present), each alone under
# its own Xvfb for SECONDS (default 10). Usage: scripts/compare_idle_cpu.sh [BUILD_DIR] [SECONDS]
# Prints both CPU times and their ratio; exits 1 when the emulator costs more than 1.2 times.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
for program in "$build/kelvo_emulator" "$build/bench/minimal_present"; do
    [ -x "$program" ] || { echo "missing $program (build the project with SFML first)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install_deps.sh)" >&2; exit 2; }
ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of a process, all threads, in clock ticks.
cpu_ticks() {
    # The command name in field 2 may hold spaces; count fields after its closing parenthesis.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# Runs a program under a fresh Xvfb from its folder; prints the CPU seconds of the measured span.
measure() {
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r number <"$work/display"
    rm -f "$work/display"
    (cd "$(dirname "$1")" && DISPLAY=":$number" exec "$1") >/dev/null 2>&1 &
    program_pid=$!
    sleep 2  # start-up (window, GL context, script discovery) is not idle time
    before=$(cpu_ticks "$program_pid")
    sleep "$seconds"
    after=$(cpu_ticks "$program_pid")
    kill "$program_pid"; wait "$program_pid" 2>/dev/null || true
    kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
    program_pid=""
    xvfb_pid=""
    echo "$before $after $ticks_per_second" | awk '{printf "%.3f\n", ($2 - $1) / $3}'
}

emulator=$(measure "$build/kelvo_emulator")
minimal=$(measure "$build/bench/minimal_present")
echo "idle CPU over ${seconds} s: kelvo_emulator ${emulator} s, minimal_present ${minimal} s"
echo "$emulator $minimal" | awk '{
    if ($2 <= 0) { print "ratio: (reference used no measurable CPU)"; exit 0 }
    ratio = $1 / $2
    printf "ratio: %.2f (goal: at most 1.20)\n", ratio
    exit ratio <= 1.2 ? 0 : 1
}'
