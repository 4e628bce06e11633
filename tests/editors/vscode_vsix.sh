#!/bin/sh
# Packs the VS Code extension (editors/vscode/build_vsix.sh, which installs @vscode/vsce from
# its lock file the first time) into WORK_DIR, unpacks the .vsix and checks it.
#   tests/editors/vscode_vsix.sh WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
missing=""
for tool in node npm python3; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "VS Code extension test skipped, missing:$missing (scripts/install_deps.sh installs them)"
  exit 77
fi
vsix=$(sh "$root/editors/vscode/build_vsix.sh" "$work")
rm -rf "$work/unpacked"
python3 -m zipfile -e "$vsix" "$work/unpacked"
node "$here/vscode_extension_test.js" "$work/unpacked" "$root"
