#!/usr/bin/env python3
"""Runs one scenario file through the command driver and compares transcripts.

A scenario is the transcript itself: lines starting with "> " are fed to the
driver, every other line is output the driver must print at that point. A line
"--- restart" ends one driver process and starts the next on the same data
folder (a new start of the program); "--- restart on NAME" starts it on the data
folder NAME instead, as a second device would (the first one is "first"). All
of a scenario's drivers share one folder, "$SHARED" in their lines (a sync
remote, say). Set KELVRA_UPDATE_SCENARIOS=1 to write the actual transcript back
into the file instead of comparing.

The core logs at its most detailed level meanwhile; a comment line
"> # secrets: a b c" names texts that must not appear anywhere in that log.
"""
import difflib
import os
import subprocess
import sys
import tempfile

RESTART = "--- restart"


def segments(lines):
    """(marker line or None, data folder name, lines) of each driver process."""
    marker, folder, current = None, "first", []
    for line in lines:
        if line == RESTART or line.startswith(RESTART + " on "):
            yield marker, folder, current
            marker, current = line, []
            if line != RESTART:
                folder = line[len(RESTART + " on "):]
        else:
            current.append(line)
    yield marker, folder, current


def main():
    driver, scenario = sys.argv[1], sys.argv[2]
    with open(scenario, encoding="utf-8") as f:
        expected = f.read().splitlines()
    secrets = [word for line in expected if line.startswith("> # secrets:")
               for word in line[len("> # secrets:"):].split()]
    actual = []
    status = 0
    with tempfile.TemporaryDirectory(prefix="kelvra-scenario-") as root:
        log_path = os.path.join(root, "driver.log")
        shared = os.path.join(root, "shared")
        os.mkdir(shared)
        env = dict(os.environ, KELVRA_DRIVER_LOG=log_path, KELVRA_DRIVER_SHARED=shared)
        for marker, folder, segment in segments(expected):
            if marker:
                actual.append(marker)
            data_folder = os.path.join(root, folder)
            os.makedirs(data_folder, exist_ok=True)
            feed = "".join(line[2:] + "\n" for line in segment if line.startswith("> "))
            run = subprocess.run([driver, data_folder], input=feed.encode("utf-8"), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=300, env=env)
            actual.extend(run.stdout.decode("utf-8", errors="replace").splitlines())
            if run.stderr:
                sys.stderr.write(run.stderr.decode("utf-8", errors="replace"))
            status = status or run.returncode
        with open(log_path, encoding="utf-8", errors="replace") as f:
            log = f.read()
    leaked = [secret for secret in secrets if secret in log]
    if leaked:
        print("secrets found in the core's log: " + " ".join(leaked))
        status = 1
    if os.environ.get("KELVRA_UPDATE_SCENARIOS") == "1":
        with open(scenario, "w", encoding="utf-8") as f:
            f.write("\n".join(actual) + "\n")
        return 0
    if actual != expected:
        sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(expected, actual, "expected", "actual",
                                                                           lineterm=""))
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
