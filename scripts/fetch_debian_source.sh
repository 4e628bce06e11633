#!/bin/sh
# Fetches a Debian source package (with Debian's patches applied) into DEST, unless FILE (a path
# inside it) is there already. Uses a private apt source list and state folder, so the system's
# apt set-up is left alone.
#   scripts/fetch_debian_source.sh PACKAGE DEST FILE
set -eu
package=$1
dest=$2
marker=$3
[ -f "$dest/$marker" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$work/cache/archives/partial"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat > "$work/sources.list" <<LIST
deb-src http://deb.debian.org/debian $suite main
deb-src http://deb.debian.org/debian-security $suite-security main
deb-src http://deb.debian.org/debian $suite-updates main
LIST
opts="-o Dir::Etc::SourceList=$work/sources.list -o Dir::Etc::SourceParts=$work/parts \
 -o Dir::State::Lists=$work/lists -o Dir::Cache=$work/cache -o Debug::NoLocking=1"
# shellcheck disable=SC2086
apt-get $opts -qq update
cd "$work"
# shellcheck disable=SC2086
apt-get $opts -qq source "$package"
src=$(find "$work" -maxdepth 1 -type d -name "$package-*" | head -n 1)
[ -n "$src" ] && [ -f "$src/$marker" ] || { echo "$package source not unpacked" >&2; exit 1; }
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
cp -r "$src" "$dest"
