#!/bin/sh
# Fetches Debian's lua5.4 source package (with Debian's patches applied) into $1.
exec sh "$(dirname "$0")/fetch_debian_source.sh" lua5.4 "$1" src/lapi.c
