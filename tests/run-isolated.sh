#!/bin/sh
# run-isolated.sh PROGRAM ARGS...: runs one test program with HOME, TMPDIR and the XDG
# folders in a folder of its own, made for this run and removed after it, so that nothing
# the test does, not even a fault under test, reaches the real home or temporary folders.
set -u
base=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-test.XXXXXXXX") || exit 1
case "$base" in
/?*/tarnel-test.*) ;;
*) echo "run-isolated.sh: odd temporary folder '$base'" >&2; exit 1 ;;
esac
trap 'rm -rf -- "$base"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# A test that drops root's rights to "nobody" must still reach its temporary folders.
chmod 755 "$base"
mkdir "$base/home" "$base/tmp" "$base/config" "$base/data" "$base/cache" "$base/state" \
    "$base/runtime" || exit 1
chmod 700 "$base/runtime"
export HOME="$base/home" TMPDIR="$base/tmp" XDG_CONFIG_HOME="$base/config" \
    XDG_DATA_HOME="$base/data" XDG_CACHE_HOME="$base/cache" XDG_STATE_HOME="$base/state" \
    XDG_RUNTIME_DIR="$base/runtime"
"$@"
