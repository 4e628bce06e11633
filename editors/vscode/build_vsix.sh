#!/bin/sh
# Packs the VS Code extension into OUT_DIR/kelvo-script-game.vsix (default build/editors/vscode)
# with @vscode/vsce from this folder's lock file, installed with npm ci into OUT_DIR/stage the
# first time (and again whenever the lock file changes). The script API's definition file is
# copied in as library/kelvo.lua.
#   editors/vscode/build_vsix.sh [OUT_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build/editors/vscode}
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$out/stage
mkdir -p "$stage"
if ! cmp -s "$here/package-lock.json" "$stage/package-lock.json" ||
   [ ! -d "$stage/node_modules/@vscode/vsce" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$stage/"
  # The optional keytar would be built from source: vsce needs it only to publish.
  (cd "$stage" && npm ci --omit=optional --no-audit --no-fund --loglevel=error) >&2
fi
# Everything but the installed tools is copied afresh, so a file removed here leaves the package.
find "$stage" -mindepth 1 -maxdepth 1 ! -name node_modules ! -name package-lock.json -exec rm -rf {} +
mkdir -p "$stage/library"
cp "$here/package.json" "$here/package-lock.json" "$here/extension.js" "$here/README.md" \
   "$here/.vscodeignore" "$stage/"
cp "$root/editors/lua/kelvo.lua" "$stage/library/kelvo.lua"
# The project has no licence file or repository address for vsce to find; it asks otherwise.
(cd "$stage" && node node_modules/@vscode/vsce/vsce package --no-dependencies --skip-license \
   --allow-missing-repository --out "$out/kelvo-script-game.vsix.part" >/dev/null)
mv "$out/kelvo-script-game.vsix.part" "$out/kelvo-script-game.vsix"
echo "$out/kelvo-script-game.vsix"
