#!/bin/sh
# The package's desktop entry passes desktop-file-validate and its AppStream metadata
# appstreamcli validate (offline), and the metadata give the package's version.
. "$(dirname "$0")/lib.sh"
pk_skip_without dpkg-deb
pk_skip_without desktop-file-validate
pk_skip_without appstreamcli

root=$PK_TMP/root
dpkg-deb -x "$PK_DEB" "$root"
desktop-file-validate "$root/usr/share/applications/kelvo-emulator.desktop" || pk_fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || pk_fail "appstreamcli validate"
grep -q "<release version=\"$KELVO_VERSION\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
    pk_fail "the metadata name another version"
