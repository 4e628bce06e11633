#!/bin/sh
# Installs the Debian packages the build and the tests need, skipping those already present.
set -eu
packages="build-essential cmake pkg-config libsfml-dev libgtest-dev libbenchmark-dev libx11-dev
  dpkg-dev python3 xvfb xauth xdotool x11-utils imagemagick libpng-dev libgif-dev libcli11-dev
  emscripten chromium nodejs nlohmann-json3-dev lua-check lintian desktop-file-utils appstream
  man-db file stress-ng clang-14 libclang-rt-14-dev llvm-14"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# The browser tests install puppeteer-core with npm: Debian's package npm, unless the Node.js
# already installed brings its own (NodeSource's nodejs does, and conflicts with Debian's npm).
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
