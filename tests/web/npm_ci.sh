#!/bin/sh
# Installs the packages of a lock file into DIR/node_modules with npm ci, unless the same lock file
# was installed there before. PACKAGE_DIR holds package.json and package-lock.json: tests/web's
# own (puppeteer-core; no browser is downloaded, the system's chromium is used) unless given.
#   tests/web/npm_ci.sh DIR [PACKAGE_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
packages=${2:-$here}
mkdir -p "$dir"
if cmp -s "$packages/package-lock.json" "$dir/package-lock.json" &&
   [ -f "$dir/node_modules/.package-lock.json" ]; then
  exit 0
fi
cp "$packages/package.json" "$packages/package-lock.json" "$dir/"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
