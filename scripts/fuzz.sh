#!/bin/sh
# Builds the fuzz targets of fuzz/ with clang 14 under AddressSanitizer and UndefinedBehaviorSanitizer
# (libpng from Debian's source package, built with the same flags) and fuzzes TARGET, or every
# target one after the other, for SECONDS each (60 unless given).
#   scripts/fuzz.sh [TARGET] [SECONDS]
#   scripts/fuzz.sh merge TARGET [FOLDER...]
# TARGET is one of script, calls, input_file, png, dap, header, share (the share-link decoder,
# with Jazzer.js), or all. Each target's corpus is fuzz/corpus/TARGET/: new inputs that add
# coverage are saved there, and so is every input that crashes, leaks, runs out of time or
# memory (crash-*, leak-*, timeout-*, oom-*, or slow-unit-*). The exit status is 0 when no
# target found anything, 1 otherwise.
#
# merge replaces the corpus of a target with the fewest of its inputs and the FOLDERs' (a
# campaign's corpus, say) that keep their edge coverage (libFuzzer's -merge=1, hit counts
# aside, so that the corpus stays small enough to commit); the findings in it stay as they
# are.
#
# From the environment:
#   KELVO_FUZZ_BUILD      the fuzz tree (build-fuzz/ in the project folder)
#   KELVO_FUZZ_CORPUS     the folder of the corpora (fuzz/corpus/)
#   KELVO_FUZZ_ARTIFACTS  where findings go (each target's corpus folder); a folder name, to
#                         which "/TARGET-artifacts/" is added
#   KELVO_FUZZ_JOBS       set: libFuzzer's -fork mode with that many processes, which goes on
#                         past findings (unset: one process, which stops at the first)
#   KELVO_FUZZ_LOG        a folder: each target's output goes to TARGET.log there instead of
#                         the terminal
#   KELVO_FUZZ_ARGS       more libFuzzer options, for every target
#   KELVO_FUZZ_BUILT      set: KELVO_FUZZ_BUILD holds the fuzz executables already (in fuzz/),
#                         nothing is installed or built (runs side by side on one tree)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
merging=""
if [ "${1:-}" = merge ]; then
  merging=yes
  shift
  [ $# -ge 1 ] || { echo "usage: fuzz.sh merge TARGET [FOLDER...]" >&2; exit 2; }
fi
target=${1:-all}
seconds=${2:-60}
[ -n "$merging" ] && { shift; seconds=0; }
jobs=${KELVO_FUZZ_JOBS:-}
extra=${KELVO_FUZZ_ARGS:-}
targets="script calls input_file png dap header share"

case " $targets all " in
  *" $target "*) ;;
  *) echo "fuzz.sh: unknown target '$target' (one of: $targets, all)" >&2; exit 2 ;;
esac
case $seconds in
  ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

# Absolute, as the share target runs from inside the build folder.
absolute() { mkdir -p "$1" && (cd "$1" && pwd); }
build=$(absolute "${KELVO_FUZZ_BUILD:-$root/build-fuzz}")
corpora=$(absolute "${KELVO_FUZZ_CORPUS:-$root/fuzz/corpus}")
[ -z "${KELVO_FUZZ_ARTIFACTS:-}" ] || KELVO_FUZZ_ARTIFACTS=$(absolute "$KELVO_FUZZ_ARTIFACTS")
[ -z "${KELVO_FUZZ_LOG:-}" ] || KELVO_FUZZ_LOG=$(absolute "$KELVO_FUZZ_LOG")

[ -n "${KELVO_FUZZ_BUILT:-}" ] || "$root/scripts/install_deps.sh"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"

# Debian's libpng, instrumented like our own code, so that the PNG target's coverage reaches
# into the decoder.
build_libpng() {
  png_src=$build/_deps/libpng1.6
  png_install=$build/_deps/libpng-install
  [ -f "$png_install/lib/libpng16.a" ] && return 0
  sh "$root/scripts/fetch_debian_source.sh" libpng1.6 "$png_src" png.c
  cmake -S "$png_src" -B "$build/_deps/libpng-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 "-DCMAKE_C_FLAGS=$flags" -DCMAKE_INSTALL_PREFIX="$png_install" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
  cmake --build "$build/_deps/libpng-build" -j 6 --target install >/dev/null
}

build_targets() {
  build_libpng
  # Our code and Lua with the fuzzer's coverage and the sanitizers (KELVO_SANITIZE adds them
  # too); only the fuzz executables link libFuzzer itself (fuzz/CMakeLists.txt).
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=" \
    -DKELVO_SANITIZE=ON -DKELVO_FUZZ=ON -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_PROGRAM=OFF \
    -DKELVO_BUILD_BENCH=OFF \
    -DPNG_PNG_INCLUDE_DIR="$build/_deps/libpng-install/include" \
    -DPNG_LIBRARY="$build/_deps/libpng-install/lib/libpng16.a" >/dev/null
  cmake --build "$build" -j 6 --target $(for t in $targets; do [ "$t" = share ] || echo "fuzz_$t"; done)
}

# Jazzer.js from fuzz/share's lock file. Its package scripts would fetch a prebuilt addon
# from the network, so they are skipped and the addon is built here from the package's own
# sources, on Debian's libFuzzer (fuzz/share/libfuzzer_glue.cpp).
install_jazzer() {
  node_dir=$build/share-node
  share=$root/fuzz/share
  if ! cmp -s "$share/package-lock.json" "$node_dir/package-lock.json" ||
     [ ! -f "$node_dir/node_modules/.package-lock.json" ]; then
    rm -rf "$node_dir"
    mkdir -p "$node_dir"
    cp "$share/package.json" "$share/package-lock.json" "$node_dir/"
    (cd "$node_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
  addon_src=$node_dir/node_modules/@jazzer.js/fuzzer
  addon=$addon_src/build/Release/jazzerjs.node
  [ -f "$addon" ] && [ "$addon" -nt "$share/libfuzzer_glue.cpp" ] && return 0
  mkdir -p "$(dirname "$addon")"
  libfuzzer=$(dirname "$(clang-14 -print-libgcc-file-name --rtlib=compiler-rt)")/libclang_rt.fuzzer_no_main-x86_64.a
  g++ -O2 -shared -fPIC -std=c++17 -w -DNAPI_VERSION=4 \
    -I "$node_dir/node_modules/node-addon-api" -I "$node_dir/node_modules/node-api-headers/include" \
    -I "$share/include" -I "$addon_src" \
    "$addon_src"/*.cpp "$addon_src"/shared/*.cpp "$share/libfuzzer_glue.cpp" \
    -Wl,--whole-archive "$libfuzzer" -Wl,--no-whole-archive -o "$addon"
}

# libFuzzer's options for each target: the time one input may take (the script targets run up
# to about thirty calls of the 50 ms budget; far beyond that is a hang the budget missed), the
# size of an input, and memory: the script's own is capped at a few MiB, so a single host
# allocation of hundreds of MiB is a finding, not the script's budget at work. libpng asks for
# a chunk's claimed length (up to 2^31 bytes) before reading the chunk, and frees it when the
# file ends early: such an allocation is refused (malloc returns null, as under a process
# limit, and libpng reports the picture unreadable) and is no finding.
options_of() {
  case $1 in
    script) echo "-timeout=25 -max_len=16384 -dict=$root/fuzz/script.dict" ;;
    calls) echo "-timeout=25 -max_len=1500" ;;
    dap) echo "-timeout=25 -max_len=8192 -dict=$root/fuzz/dap.dict" ;;
    png) echo "-timeout=10 -max_len=65536 -malloc_limit_mb=2100 -dict=$root/fuzz/png.dict" ;;
    input_file) echo "-timeout=10 -max_len=4096 -dict=$root/fuzz/input_file.dict" ;;
    header) echo "-timeout=10 -max_len=2048" ;;
  esac
}

asan_options_of() {
  case $1 in
    png) echo "detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=256" ;;
    *) echo "detect_leaks=1" ;;
  esac
}

artifacts_of() {
  if [ -n "${KELVO_FUZZ_ARTIFACTS:-}" ]; then
    echo "$KELVO_FUZZ_ARTIFACTS/$1-artifacts/"
  else
    echo "$corpora/$1/"
  fi
}

fuzz_one() {
  name=$1
  corpus=$corpora/$name
  artifacts=$(artifacts_of "$name")
  mkdir -p "$corpus" "$artifacts"
  fork=""
  [ -n "$jobs" ] && fork="-fork=$jobs -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
  echo "fuzz.sh: $name for $seconds s" >&2
  if [ "$name" = share ]; then
    # shellcheck disable=SC2086
    (cd "$build/share-node" && ./node_modules/.bin/jazzer "$root/fuzz/share/share_fuzz.js" "$corpus" -- \
      -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts" $fork $extra)
  else
    # shellcheck disable=SC2086
    ASAN_OPTIONS=${ASAN_OPTIONS:-$(asan_options_of "$name")} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
      "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -malloc_limit_mb=512 -artifact_prefix="$artifacts" $(options_of "$name") $fork $extra \
      "$corpus"
  fi
}

# Findings are named by libFuzzer's prefixes.
is_finding() {
  case $1 in crash-*|leak-*|timeout-*|oom-*|slow-unit-*) return 0 ;; esac
  return 1
}

merge_one() {
  name=$1
  shift
  corpus=$corpora/$name
  merged=$build/merge/$name
  rm -rf "$build/merge/$name" "$build/merge/$name-findings" "$build/merge/$name-merge-findings"
  mkdir -p "$merged" "$build/merge/$name-findings" "$build/merge/$name-merge-findings" "$corpus"
  for file in "$corpus"/*; do
    [ -f "$file" ] || continue
    is_finding "$(basename "$file")" && mv "$file" "$build/merge/$name-findings/"
  done
  if [ "$name" = share ]; then
    folders=""
    for folder in "$@"; do folders="$folders $(absolute "$folder")"; done
    # shellcheck disable=SC2086
    (cd "$build/share-node" && ./node_modules/.bin/jazzer "$root/fuzz/share/share_fuzz.js" \
      "$merged" "$corpus" $folders -- -merge=1 -use_counters=0 -max_len=4096 \
      -artifact_prefix="$build/merge/$name-merge-findings/")
  else
    # shellcheck disable=SC2086
    ASAN_OPTIONS=${ASAN_OPTIONS:-$(asan_options_of "$name")} \
    "$build/fuzz/fuzz_$name" -merge=1 -use_counters=0 -rss_limit_mb=2048 -malloc_limit_mb=512 \
      -artifact_prefix="$build/merge/$name-merge-findings/" \
      $(options_of "$name") "$merged" "$corpus" "$@"
  fi
  rm -rf "$corpus"
  mv "$merged" "$corpus"
  mv "$build/merge/$name-findings/"* "$corpus/" 2>/dev/null || true
  echo "fuzz.sh: $name: $(ls "$corpus" | wc -l) files, $(du -sh --apparent-size "$corpus" | cut -f1)" >&2
  # Inputs that failed while merging are left out of the corpus, for a look.
  if ls "$build/merge/$name-merge-findings/" | grep -q .; then
    echo "fuzz.sh: $name: inputs that failed while merging are in $build/merge/$name-merge-findings/" >&2
  fi
}

run_one() {
  if [ -n "${KELVO_FUZZ_LOG:-}" ]; then
    mkdir -p "$KELVO_FUZZ_LOG"
    fuzz_one "$1" >"$KELVO_FUZZ_LOG/$1.log" 2>&1
  else
    fuzz_one "$1"
  fi
}

if [ -z "${KELVO_FUZZ_BUILT:-}" ]; then
  case $target in
    share) ;;
    *) build_targets ;;
  esac
  case $target in
    share|all) install_jazzer ;;
  esac
fi

if [ -n "$merging" ]; then
  [ "$target" != all ] || { echo "fuzz.sh: merge takes one target" >&2; exit 2; }
  merge_one "$target" "$@"
  exit 0
fi

found=0
if [ "$target" = all ]; then
  for t in $targets; do
    run_one "$t" || { echo "fuzz.sh: $t found a fault (see its artifacts in $(artifacts_of "$t"))" >&2; found=1; }
  done
else
  run_one "$target" || { echo "fuzz.sh: $target found a fault (see its artifacts in $(artifacts_of "$target"))" >&2; found=1; }
fi
exit $found
