#!/bin/sh
# Installs what is missing, builds the emulator and runs it from the build folder, where the
# shipped script games in ../games/lua_examples are found.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" --target kelvo_emulator
cd "$root/build"
exec ./kelvo_emulator
