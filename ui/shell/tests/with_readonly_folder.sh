#!/bin/sh
# Runs a test program with KELVRA_TEST_READONLY_FOLDER set to a folder that is a read-only
# mount in a mount namespace of the program's own, so the refusal holds even for root.
# Exit status 77 (skipped) where no such namespace can be made.
set -u
[ "$(id -u)" -eq 0 ] || exit 77
folder=$(mktemp -d) || exit 1
trap 'rmdir "$folder"' EXIT
unshare -m true 2>/dev/null || exit 77
unshare -m sh -c '
    mount --make-rprivate / 2>/dev/null
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 77
    shift
    KELVRA_TEST_READONLY_FOLDER="$0" exec "$@"
' "$folder" "$folder" "$@"
