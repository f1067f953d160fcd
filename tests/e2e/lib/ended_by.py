#!/usr/bin/env python3
"""How a program ends after a signal, as its parent's wait sees it.

  ended_by.py SIGNAL PATTERN SECONDS PROGRAM ARGS...

Starts PROGRAM with every signal at its default action, waits at most SECONDS
for a non-empty file that the glob PATTERN matches (a sign that it is at work),
holds it there (SIGSTOP), sends it SIGNAL (a name such as TERM) and lets it go
on (SIGCONT), waits at most SECONDS for it to end, and
prints "killed by SIGTERM" or "exited with N" from WIFSIGNALED, WTERMSIG and
WEXITSTATUS. A shell's $? cannot tell the two apart. Held, it cannot finish
between the look and the signal on a busy machine; where it finished before it
was held, it is started again, at most 5 times. Exits 1, having said what it
waited for, when the file or the end did not come in time.
"""
import glob
import os
import signal
import subprocess
import sys
import time


def sign_of_work(pattern):
    return any(os.path.getsize(f) > 0 for f in glob.glob(pattern) if os.path.isfile(f))


def state(pid):
    """R, S, T (stopped), Z (ended, not yet reaped), ..."""
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def held(child, pattern, seconds):
    """Stops the child where it is; whether it is stopped with its sign of work there."""
    os.kill(child.pid, signal.SIGSTOP)
    deadline = time.monotonic() + seconds
    while state(child.pid) not in ("T", "t", "Z"):
        if time.monotonic() > deadline:
            sys.exit("ended_by: the program did not stop within %g s of SIGSTOP" % seconds)
        time.sleep(0.001)
    if state(child.pid) != "Z" and sign_of_work(pattern):
        return True
    os.kill(child.pid, signal.SIGCONT)
    child.wait()
    return False


def main():
    name, pattern, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    for number in range(1, signal.NSIG):
        try:
            signal.signal(number, signal.SIG_DFL)
        except (OSError, ValueError):
            pass
    for _ in range(5):
        child = subprocess.Popen(sys.argv[4:], stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + seconds
        while not sign_of_work(pattern):
            if child.poll() is not None or time.monotonic() > deadline:
                child.kill()
                child.wait()
                sys.exit("ended_by: gave up waiting for a non-empty %s before SIG%s" % (pattern, name))
            time.sleep(0.01)
        if held(child, pattern, seconds):
            break
        for leftover in glob.glob(pattern):
            os.unlink(leftover)
    else:
        sys.exit("ended_by: the program finished before it was held at work, 5 times")
    os.kill(child.pid, getattr(signal, "SIG" + name))
    os.kill(child.pid, signal.SIGCONT)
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
