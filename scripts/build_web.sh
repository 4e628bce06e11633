#!/bin/sh
# Builds the device as a static web page with Debian's Emscripten.
#
#   scripts/build_web.sh [OUT_DIR] [SCRIPT.lua ...]
#
# OUT_DIR (default build-web/page) receives the player page (index.html, index.js and
# index.wasm) and beside it the playground page (playground.html and its files, each named
# playground*); serve it from any static web server. The scripts given (default:
# games/lua_examples/*.lua) are packed into the player page under games/lua_examples/, where
# discovery finds them, and are the playground's examples. The Emscripten build tree is
# $KELVO_WEB_BUILD (default build-web/emscripten); the playground's editor (CodeMirror, from
# web/playground's lock file) is installed there once and bundled with esbuild.
set -eu
me=build_web
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { printf '%s: %s\n' "$me" "$*" >&2; exit 2; }
broke() { printf '%s: %s\n' "$me" "$*" >&2; exit 1; }

usage="usage: scripts/build_web.sh [OUT_DIR] [SCRIPT.lua ...]"
case ${1:-} in
  -h | --help) echo "$usage"; exit 0 ;;
  -*) fail "unknown option $1 ($usage)" ;;
  *.lua) fail "$1: the output folder comes first ($usage)" ;;
esac
out=${1:-$root/build-web/page}
[ $# -gt 0 ] && shift
[ ! -e "$out" ] || [ -d "$out" ] || fail "$out: not a folder"
build=${KELVO_WEB_BUILD:-$root/build-web/emscripten}

# One list for CMake: absolute paths joined by ';', each base name once.
scripts=""
names=" "
if [ $# -eq 0 ]; then
  set -- "$root"/games/lua_examples/*.lua
fi
for script in "$@"; do
  case $script in *.lua) ;; *) fail "$script: not a .lua file" ;; esac
  [ -f "$script" ] && [ -r "$script" ] || fail "$script: no such readable file"
  name=$(basename "$script")
  path=$(cd "$(dirname "$script")" && pwd)/$name
  # Emscripten's packer and the build's make files take these no further.
  case $path in *[\;@\"\\\$\`]*) fail "$path: none of ; @ \" \\ \$ \` can be packed in a path" ;; esac
  if printf '%s' "$name" | LC_ALL=C grep -q '[^ -~]'; then
    fail "$script: only printable ASCII can be packed in a file name"
  fi
  case $names in *" $name "*) fail "$script: a second script named $name" ;; esac
  names="$names$name "
  scripts="${scripts:+$scripts;}$path"
done

command -v emcmake >/dev/null 2>&1 ||
  fail "emcmake not found: install Debian's emscripten (scripts/install_deps.sh)"
command -v npm >/dev/null 2>&1 || fail "npm not found: install it (scripts/install_deps.sh)"
# Emscripten's own tools need Debian's Node.js modules (acorn) where any Node.js finds them.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
export EMCC_CORES="${EMCC_CORES:-$jobs}"

configure_and_build() {
  emcmake cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_PROGRAM=OFF \
    -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCH=OFF "-DKELVO_WEB_SCRIPTS=$scripts" >"$1.log" 2>&1 &&
    cmake --build "$1" --target kelvo_web kelvo_playground_device -j "$jobs" >>"$1.log" 2>&1
}

# The editor's packages from the lock file, installed again only when it changed.
playground=$root/web/playground
node_dir=$build/node
install_editor() {
  if cmp -s "$playground/package-lock.json" "$node_dir/package-lock.json" &&
     [ -x "$node_dir/node_modules/.bin/esbuild" ]; then
    return 0
  fi
  rm -rf "$node_dir"
  mkdir -p "$node_dir"
  cp "$playground/package.json" "$playground/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error) >"$node_dir.log" 2>&1 ||
    { cat "$node_dir.log" >&2; broke "npm ci of web/playground's packages failed (log: $node_dir.log)"; }
}

# The page's own script, one file with the editor in it, and the examples beside it.
bundle_playground() {
  mkdir -p "$build/playground"
  NODE_PATH="$node_dir/node_modules" "$node_dir/node_modules/.bin/esbuild" "$playground/page.js" \
    --bundle --minify --format=iife --target=chrome100,firefox100,safari16 --log-level=warning \
    --outfile="$build/playground/playground.js" ||
    broke "bundling the playground failed"
  # shellcheck disable=SC2086
  (IFS=';' && set -f && node "$playground/pack_examples.js" \
    "$build/playground/playground-examples.js" $scripts) ||
    broke "packing the playground's examples failed"
}

mkdir -p "$build"
# Debian ships Emscripten's system libraries prebuilt in a frozen cache, which Emscripten never
# writes. Should a library the page needs be missing there, it is built once (several minutes)
# into a private cache in the build tree, whoever runs this.
tree=$build/tree
private_cache() {
  export EM_CACHE="$build/cache" EM_FROZEN_CACHE=""
  tree=$build/tree-private-cache
}
[ -z "${EM_CACHE:-}" ] && [ -d "$build/cache" ] && private_cache
if ! configure_and_build "$tree"; then
  if [ -z "${EM_CACHE:-}" ] && grep -q "FROZEN_CACHE is set, but cache file is missing" "$tree.log"
  then
    printf '%s\n' "$me: Emscripten's cache lacks a library; building its libraries in $build/cache" >&2
    private_cache
    configure_and_build "$tree" || { cat "$tree.log" >&2; broke "build failed (log: $tree.log)"; }
  else
    cat "$tree.log" >&2
    broke "build failed (log: $tree.log)"
  fi
fi

install_editor
bundle_playground

# Each file appears whole: copied beside its place, then renamed; each page comes last.
mkdir -p "$out"
place() {
  cp "$1/$2" "$out/.$2.tmp"
  mv "$out/.$2.tmp" "$out/$2"
  size=$(wc -c <"$out/$2")
  total=$((total + size))
  printf '%-24s %8d bytes\n' "$2" "$size"
}
total=0
for file in index.wasm index.js index.html; do place "$tree/web" "$file"; done
printf '%-24s %8d bytes (%s)\n' "player page" "$total" "$out"
total=0
place "$tree/web" playground-device.wasm
place "$tree/web" playground-device.js
place "$build/playground" playground-examples.js
place "$build/playground" playground.js
place "$playground" playground.html
printf '%-24s %8d bytes (%s)\n' "playground" "$total" "$out"
