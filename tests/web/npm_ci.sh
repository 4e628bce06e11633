#!/bin/sh
# Installs puppeteer-core from tests/web's lock file into DIR/node_modules, unless the same lock
# file was installed there before. No browser is downloaded: the system's chromium is used.
#   tests/web/npm_ci.sh DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
mkdir -p "$dir"
if cmp -s "$here/package-lock.json" "$dir/package-lock.json" &&
   [ -d "$dir/node_modules/puppeteer-core" ]; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dir/"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
