#!/usr/bin/env python3
"""Runs a command in its own session and reports the peak of the summed proportional set size (PSS) of every
process in that session, sampled every 20 ms: the program plus all its helper processes (WebKit's web and
network processes, Chromium's renderers). Processes named in --exclude (the measuring harness) are left out.

usage: peak_memory.py [--exclude NAME ...] -- command args...
"""
import os
import subprocess
import sys
import time


def session_pss_kib(sid, exclude):
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.getsid(int(entry)) != sid:
                continue
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() in exclude:
                    continue
            with open(f"/proc/{entry}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except (OSError, ProcessLookupError, ValueError):
            continue
    return total


def main():
    args = sys.argv[1:]
    exclude = set()
    while args and args[0] == "--exclude":
        exclude.add(args[1])
        args = args[2:]
    if not args or args[0] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    child = subprocess.Popen(args[1:], start_new_session=True)
    peak = 0
    while child.poll() is None:
        peak = max(peak, session_pss_kib(child.pid, exclude))
        time.sleep(0.02)
    print(f"peak_pss_mib={peak / 1024:.1f} exit={child.returncode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
