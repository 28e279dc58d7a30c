#!/usr/bin/env python3
"""Runs one test program and, when it ends, every process it left behind.

The test programs start X servers, window managers and the web engine's helper
processes. If a test dies early those can outlive it, holding the test runner's output
pipe open so that the run never ends. This runner makes itself the reaper of all its
descendants, gives the test a deadline of its own, and kills whatever remains when the
test has ended.

Usage: run_isolated.py SECONDS PROGRAM [ARGUMENTS...]
"""

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def descendants():
    """The processes whose parent is this one (orphans are reparented to us)."""
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as handle:
                stat = handle.read()
        except OSError:
            continue
        # The command name may hold blanks and parentheses: the fields follow the last ")".
        fields = stat[stat.rfind(")") + 2:].split()
        if len(fields) > 1 and int(fields[1]) == me:
            found.append(int(entry))
    return found


def reap_all():
    for _ in range(50):
        pids = descendants()
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                break
        time.sleep(0.05)


def main():
    deadline = float(sys.argv[1])
    command = sys.argv[2:]
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    test = subprocess.Popen(command)

    def forward(signum, _frame):
        test.send_signal(signum)

    signal.signal(signal.SIGTERM, forward)
    signal.signal(signal.SIGINT, forward)
    try:
        code = test.wait(timeout=deadline)
    except subprocess.TimeoutExpired:
        sys.stderr.write("run_isolated: %s ran past %.0f s, killed\n" % (command[0], deadline))
        test.kill()
        test.wait()
        code = 124
    reap_all()
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
