#!/bin/sh
# Compares the CPU time of the emulator with that of a program that only uploads and presents a
# 400 x 300 texture every 16 ms (bench/minimal_present), each alone under its own Xvfb for
# SECONDS (default 10), in two cases: idling on its menu, and running a script game whose
# picture changes on every frame (bench/every_frame). Usage:
#   scripts/compare_idle_cpu.sh [BUILD_DIR] [SECONDS]
# Prints the CPU times and both ratios; exits 1 when the idle menu costs more than 0.2 times
# the reference or the busy game more than 1.2 times.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
for program in "$build/kelvo_emulator" "$build/bench/minimal_present"; do
    [ -x "$program" ] || { echo "missing $program (build the project with SFML first)" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing (scripts/install_deps.sh)" >&2; exit 2; }
done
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

# The busy case runs from a folder whose only script game is bench/every_frame, the menu's
# first row, which a press of KEY1 starts.
mkdir -p "$work/busy/games/lua_examples" "$work/busy/run"
cp "$root/bench/every_frame/every_frame.lua" "$work/busy/games/lua_examples/"

# utime + stime of a process, all threads, in clock ticks.
cpu_ticks() {
    # The command name in field 2 may hold spaces; count fields after its closing parenthesis.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# measure PROGRAM FOLDER [start]: runs PROGRAM in FOLDER under a fresh Xvfb, with "start" first
# starting the menu's first game; prints the CPU seconds of the measured span.
measure() {
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r number <"$work/display"
    rm -f "$work/display"
    (cd "$2" && DISPLAY=":$number" exec "$1") >"$work/log" 2>&1 &
    program_pid=$!
    sleep 2  # start-up (window, GL context, script discovery) is not what is measured
    if [ "${3:-}" = start ]; then
        window=$(DISPLAY=":$number" xdotool search --name "^kelvo Emulator\$" | head -n 1)
        DISPLAY=":$number" xdotool windowfocus --sync "$window" key Return
        sleep 1
        grep -qxF "Selected game: Every Frame" "$work/log" || {
            echo "the busy script game did not start" >&2
            kill "$program_pid" "$xvfb_pid" 2>/dev/null; exit 2; }
    fi
    before=$(cpu_ticks "$program_pid")
    sleep "$seconds"
    after=$(cpu_ticks "$program_pid")
    kill "$program_pid"; wait "$program_pid" 2>/dev/null || true
    kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
    program_pid=""
    xvfb_pid=""
    echo "$before $after $ticks_per_second" | awk '{printf "%.3f\n", ($2 - $1) / $3}'
}

idle=$(measure "$build/kelvo_emulator" "$build")
busy=$(measure "$build/kelvo_emulator" "$work/busy/run" start)
minimal=$(measure "$build/bench/minimal_present" "$build/bench")
echo "CPU over ${seconds} s: kelvo_emulator idle ${idle} s, busy ${busy} s; minimal_present ${minimal} s"
echo "$idle $busy $minimal" | awk '{
    if ($3 <= 0) { print "ratios: (reference used no measurable CPU)"; exit 0 }
    idle = $1 / $3
    busy = $2 / $3
    printf "idle ratio: %.2f (goal: at most 0.20)\n", idle
    printf "busy ratio: %.2f (goal: at most 1.20)\n", busy
    exit idle <= 0.2 && busy <= 1.2 ? 0 : 1
}'
