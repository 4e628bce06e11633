# Helpers for the packaging tests, sourced by each tests/packaging/test_*.sh. ctest sets
# KELVO_BUILD (the build folder), KELVO_SOURCE, KELVO_RUN (the build tree's kelvo_run),
# KELVO_VERSION (the project's version) and KELVO_WORK (the folder the tests share: the
# DESTDIR install and the package, made once by the set-up entries).
#
#   pk_expected_files PREFIX   every file an install into PREFIX holds, sorted
#   pk_skip_without TOOL       skip the test (status 77) when TOOL is not installed
#   pk_same_run RUN ROOT       RUN (an installed kelvo_run) draws what the build tree's does
#                              and, from ROOT/share/kelvo-emulator, lists every shipped game
set -eu
: "${KELVO_BUILD:?}" "${KELVO_SOURCE:?}" "${KELVO_RUN:?}" "${KELVO_VERSION:?}" "${KELVO_WORK:?}"

PK_TMP=$(mktemp -d)
trap 'rm -rf "$PK_TMP"' EXIT
PK_INSTALL=$KELVO_WORK/install     # DESTDIR of the install test, with PK_PREFIX
PK_PREFIX="/opt/kelvo test"          # a space, as in a home folder "/home/Jane Doe"
PK_DEB_DIR=$KELVO_WORK/deb         # where the package is built
PK_DEB=$PK_DEB_DIR/kelvo-emulator_${KELVO_VERSION}_$(dpkg --print-architecture 2>/dev/null || echo unknown).deb

pk_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pk_skip_without() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "SKIPPED: $1 is not installed (scripts/install_deps.sh installs it)"
        exit 77
    fi
}

pk_expected_files() {
    {
        for f in bin/kelvo_emulator bin/kelvo_run share/man/man1/kelvo_emulator.1.gz \
                 share/man/man1/kelvo_run.1.gz share/applications/kelvo-emulator.desktop \
                 share/icons/hicolor/48x48/apps/kelvo-emulator.png \
                 share/icons/hicolor/128x128/apps/kelvo-emulator.png \
                 share/metainfo/org.example.kelvo_emulator.metainfo.xml \
                 share/doc/kelvo-emulator/README.md.gz share/doc/kelvo-emulator/changelog.gz \
                 share/doc/kelvo-emulator/copyright; do
            echo "$1/$f"
        done
        for game in "$KELVO_SOURCE"/games/lua_examples/*.lua; do
            echo "$1/share/kelvo-emulator/games/lua_examples/$(basename "$game")"
        done
    } | sort
}

pk_same_run() {
    run=$1
    root=$2
    # From a folder of its own, on the installed copy of a shipped game.
    mkdir -p "$PK_TMP/elsewhere"
    (cd "$PK_TMP/elsewhere" &&
        "$run" "$root/share/kelvo-emulator/games/lua_examples/snake.lua" --frames 90 --quiet \
            --png installed.png 2>"$PK_TMP/err.txt") || pk_fail "installed kelvo_run: $(cat "$PK_TMP/err.txt")"
    "$KELVO_RUN" "$KELVO_SOURCE/games/lua_examples/snake.lua" --frames 90 --quiet \
        --png "$PK_TMP/built.png" 2>/dev/null || pk_fail "the build tree's kelvo_run failed"
    cmp -s "$PK_TMP/elsewhere/installed.png" "$PK_TMP/built.png" ||
        pk_fail "the installed kelvo_run draws another picture than the build tree's"

    # The menu from the installed working folder: every shipped game, as in the source tree.
    (cd "$root/share/kelvo-emulator" && "$run" --list) >"$PK_TMP/installed.txt" ||
        pk_fail "--list from the installed working folder"
    (cd "$KELVO_SOURCE" && "$KELVO_RUN" --list) >"$PK_TMP/source.txt"
    for game in "$KELVO_SOURCE"/games/lua_examples/*.lua; do
        name=$(sed -n 's/^-- NAME: *//p' "$game" | head -n 1)
        grep -q "^$name - " "$PK_TMP/installed.txt" || pk_fail "--list lacks $name: $(cat "$PK_TMP/installed.txt")"
    done
    cmp -s "$PK_TMP/installed.txt" "$PK_TMP/source.txt" ||
        pk_fail "--list differs from the source tree's: $(cat "$PK_TMP/installed.txt")"
}
