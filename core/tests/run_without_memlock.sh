#!/bin/sh
# Runs a test program with a zero locked-memory limit, so every mlock is refused.
# As root the CAP_IPC_LOCK capability would ignore the limit: drop it when setpriv can.
# Exit 77 (skipped) when prlimit is missing.
command -v prlimit >/dev/null 2>&1 || { echo "prlimit not found: skipped"; exit 77; }
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1 &&
    setpriv --inh-caps=-ipc_lock --bounding-set=-ipc_lock true 2>/dev/null; then
    exec setpriv --inh-caps=-ipc_lock --bounding-set=-ipc_lock prlimit --memlock=0 "$@"
fi
exec prlimit --memlock=0 "$@"
