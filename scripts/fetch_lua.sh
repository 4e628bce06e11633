#!/bin/sh
# Fetches Debian's lua5.4 source package (with Debian's patches applied) into $1.
# Uses a private apt source list and state folder, so the system's apt set-up is left alone.
set -eu
dest=$1
[ -f "$dest/src/lapi.c" ] && exit 0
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
apt-get $opts -qq source lua5.4
src=$(find "$work" -maxdepth 1 -type d -name 'lua5.4-*' | head -n 1)
[ -n "$src" ] && [ -f "$src/src/lapi.c" ] || { echo "lua5.4 source not unpacked" >&2; exit 1; }
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
cp -r "$src" "$dest"
