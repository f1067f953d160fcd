#!/usr/bin/env python3
"""How a program ends after a signal, as its parent's wait sees it.

  ended_by.py SIGNAL PATTERN SECONDS PROGRAM ARGS...

Starts PROGRAM with every signal at its default action, waits at most SECONDS
for a non-empty file that the glob PATTERN matches (a sign that it is at work),
sends it SIGNAL (a name such as TERM), waits at most SECONDS for it to end, and
prints "killed by SIGTERM" or "exited with N" from WIFSIGNALED, WTERMSIG and
WEXITSTATUS. A shell's $? cannot tell the two apart. Exits 1, having said what
it waited for, when the file or the end did not come in time.
"""
import glob
import os
import signal
import subprocess
import sys
import time


def main():
    name, pattern, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    for number in range(1, signal.NSIG):
        try:
            signal.signal(number, signal.SIG_DFL)
        except (OSError, ValueError):
            pass
    child = subprocess.Popen(sys.argv[4:], stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + seconds
    while not any(os.path.getsize(f) > 0 for f in glob.glob(pattern) if os.path.isfile(f)):
        if child.poll() is not None or time.monotonic() > deadline:
            child.kill()
            child.wait()
            sys.exit("ended_by: gave up waiting for a non-empty %s before SIG%s" % (pattern, name))
        time.sleep(0.01)
    os.kill(child.pid, getattr(signal, "SIG" + name))
    deadline = time.monotonic() + seconds
    while True:
        pid, status = os.waitpid(child.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            child.kill()
            sys.exit("ended_by: still running %g s after SIG%s" % (seconds, name))
        time.sleep(0.01)
    if os.WIFSIGNALED(status):
        print("killed by " + signal.Signals(os.WTERMSIG(status)).name)
    else:
        print("exited with %d" % os.WEXITSTATUS(status))


main()
